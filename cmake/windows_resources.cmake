# The Windows resources of the client: its icon, its version information and its manifest.
include_guard(GLOBAL)

set(VELMORA_PRODUCT_NAME "Velmora 客户端")
set(VELMORA_APP_ICON_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/app_icon/velmora.ico)
set(VELMORA_MANIFEST_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/windows/velmora.manifest)

# Gives target (the client's executable) the resource script assets/windows/velmora.rc.in,
# configured with the project's version: the icon assets/app_icon/velmora.ico, the version
# information, and the manifest assets/windows/velmora.manifest. MinGW links the manifest as the
# resource RT_MANIFEST 1; MSVC's linker makes that resource itself from the manifest files among
# the sources (merged with its own, which then names no execution level of its own). With tests,
# tools/windows/exe_resources.py checks the built program.
function(velmora_windows_resources target)
  get_filename_component(VELMORA_RC_ICON "${VELMORA_APP_ICON_FILE}" ABSOLUTE)
  get_filename_component(manifest "${VELMORA_MANIFEST_FILE}" ABSOLUTE)
  set(VELMORA_RC_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  if(MSVC)
    set(VELMORA_RC_MANIFEST "// The manifest: the linker's (a source of the target).")
    target_sources(${target} PRIVATE ${manifest})
    target_link_options(${target} PRIVATE /MANIFESTUAC:NO)
  else()
    # CREATEPROCESS_MANIFEST_RESOURCE_ID of type RT_MANIFEST: the manifest Windows reads at start.
    set(VELMORA_RC_MANIFEST "1 24 \"${manifest}\"")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../assets/windows/velmora.rc.in ${script} @ONLY)
  # The resource compiler does not report the files the script names.
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${VELMORA_RC_ICON};${manifest}")
  target_sources(${target} PRIVATE ${script})

  if(VELMORA_BUILD_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # The interpreter by its path: a cross build would run an imported program's target through
    # the emulator (Wine).
    add_test(NAME ${target}_windows_resources
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/windows/exe_resources.py check
              $<TARGET_FILE:${target}> --ico ${VELMORA_RC_ICON} --version ${VELMORA_RC_VERSION}
              --product "${VELMORA_PRODUCT_NAME}")
    # Among what CI runs of the Windows suite (./dev test --windows --ci).
    set_tests_properties(${target}_windows_resources PROPERTIES LABELS windows-ci)
  endif()
endfunction()
