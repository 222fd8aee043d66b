# The installed Windows folder: the client at its top with everything it loads beside it.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELMORA_WINDOWS_FOLDER_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/windows_folder.py)

# Qt's plugins the client loads, each into the sub-folder Qt looks in beside the program: the
# Windows platform, the native style, the image formats (the captcha and the SVG icons), the SVG
# icon engine and the TLS backends (OpenSSL, preferred by Qt when present, and Schannel).
set(VELMORA_QT_PLUGIN_TARGETS
  Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin
  Qt6::QSvgPlugin Qt6::QICOPlugin Qt6::QJpegPlugin Qt6::QGifPlugin Qt6::QSvgIconPlugin
  Qt6::QTlsBackendOpenSSLPlugin Qt6::QSchannelBackendPlugin Qt6::QTlsBackendCertOnlyPlugin)

# Installs each plugin of VELMORA_QT_PLUGIN_TARGETS into its folder (platforms/, styles/, ...).
function(velmora_install_qt_plugins)
  foreach(plugin ${VELMORA_QT_PLUGIN_TARGETS})
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "Qt's plugin ${plugin} is missing: the installed client needs it")
    endif()
    get_target_property(type ${plugin} QT_PLUGIN_TYPE)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${type})
  endforeach()
endfunction()

# At install time, copies every DLL that the installed programs and plugins import (and what those
# import in turn) from the folders of Qt's and the other libraries' DLLs.
function(velmora_install_imported_dlls)
  set(sources $<TARGET_FILE_DIR:Qt6::Core>)
  # The compiler's runtime (libstdc++, libgcc, winpthread) lies beside the compiler's sysroot when
  # the libraries' folder has no copy of it.
  foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${found}")
      get_filename_component(found_dir "${found}" DIRECTORY)
      list(APPEND sources ${found_dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  set(from_arguments)
  foreach(source ${sources})
    string(APPEND from_arguments " --from \"${source}\"")
  endforeach()
  install(CODE "
    execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${VELMORA_WINDOWS_FOLDER_TOOL}\" deploy
                            \"\${CMAKE_INSTALL_PREFIX}\" ${from_arguments}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR \"Collecting the DLLs of the installed folder failed\")
    endif()")
endfunction()

# The installation fails when a program or library in the folder imports a DLL that is neither
# in the folder nor part of Windows.
function(velmora_install_import_check)
  install(CODE "
    execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${VELMORA_WINDOWS_FOLDER_TOOL}\" check
                            \"\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR \"The installed folder misses DLLs it imports (above)\")
    endif()")
endfunction()
