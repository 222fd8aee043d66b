# Build rules shared by the client's top level, the updater (also when it is configured on its
# own) and the sandbox.
include_guard(GLOBAL)

# The project's warnings for target, for any compiler; VELMORA_WERROR makes them errors.
function(velmora_compiler_warnings target)
  if(MSVC)
    # The sources are UTF-8 (their Chinese literals included), whatever the code page of the
    # machine that builds them; and the compiler keeps to the standard.
    target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
    if(VELMORA_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(VELMORA_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# Finds libzip in the calling directory and sets out_var to the target to link: vcpkg's CMake
# package on Windows, pkg-config elsewhere.
function(velmora_find_libzip out_var)
  if(WIN32)
    find_package(libzip CONFIG REQUIRED)
    set(${out_var} libzip::zip PARENT_SCOPE)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELMORA_LIBZIP REQUIRED IMPORTED_TARGET libzip)
    set(${out_var} PkgConfig::VELMORA_LIBZIP PARENT_SCOPE)
  endif()
endfunction()
