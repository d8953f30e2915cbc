# Tests of the options panel, settings, printing and help.
include(${PROJECT_SOURCE_DIR}/mainwin/options_sources.cmake)

# The tests compile these sources on their own, so that they do not wait on
# the rest of the main window.
add_library(kv_options_local STATIC ${KV_OPTIONS_SOURCES})
target_include_directories(kv_options_local PUBLIC ${PROJECT_SOURCE_DIR}/mainwin)
target_link_libraries(kv_options_local PUBLIC ${KV_OPTIONS_LIBS} PRIVATE kv_warnings)

# F1 in the panel test finds the help beside the test program.
configure_file(${KV_HELP_FILE} ${CMAKE_CURRENT_BINARY_DIR}/tst_options_panel.html COPYONLY)

foreach(name options_panel settings settings_hostile printing)
  add_executable(tst_${name} ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp)
  target_link_libraries(tst_${name} PRIVATE kv_options_local Qt6::Test kv_warnings)
  target_compile_definitions(tst_${name} PRIVATE KV_HELP_FILE="${KV_HELP_FILE}")
  add_test(NAME mainwin.${name} COMMAND tst_${name})
  set_tests_properties(mainwin.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
