# The options panel, settings, printing and help sources of kv_mainwin.
# Absolute paths, so that a test folder can compile them too.
set(KV_OPTIONS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OptionsPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowBounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowBounds.h
  ${CMAKE_CURRENT_LIST_DIR}/Printing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Printing.h
  ${CMAKE_CURRENT_LIST_DIR}/Help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Help.h)
# What these sources need besides Qt6::Widgets and kv_controls.
set(KV_OPTIONS_LIBS Qt6::Widgets Qt6::PrintSupport kv_controls kv_engine)
# The help file, which the program looks for beside itself.
set(KV_HELP_FILE ${CMAKE_CURRENT_LIST_DIR}/help/kvadrelot.html)

# Only the main window's own folder places the help and installs the files.
if(CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_CURRENT_LIST_DIR)
  # Beside the built program, so that F1 works from the build folder; the copy
  # is refreshed whenever the help changes.
  configure_file(${KV_HELP_FILE} ${CMAKE_CURRENT_BINARY_DIR}/kvadrelot.html COPYONLY)

  if(WIN32)
    # On Windows the help sits beside kvadrelot.exe.
    install(FILES ${KV_HELP_FILE} DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    # The installed program finds its help in ../share/kvadrelot.
    install(FILES ${KV_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kvadrelot)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/kvadrelot.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/kvadrelot.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()
