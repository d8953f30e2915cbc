# The options panel, settings, printing and help sources of kv_mainwin.
# Absolute paths, so that a test folder can compile them too.
set(KV_OPTIONS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OptionsPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.h
  ${CMAKE_CURRENT_LIST_DIR}/Printing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Printing.h
  ${CMAKE_CURRENT_LIST_DIR}/Help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Help.h)
# What these sources need besides Qt6::Widgets and kv_controls.
set(KV_OPTIONS_LIBS Qt6::Widgets Qt6::PrintSupport kv_controls kv_engine)
