# Tests of the main window's UTF-8 page and the recogniser's suggestions.
foreach(name wide_text suggestions)
  add_executable(tst_${name} ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestKit.h)
  target_link_libraries(tst_${name} PRIVATE kv_mainwin Qt6::Test kv_warnings)
  add_test(NAME mainwin.${name} COMMAND tst_${name})
  set_tests_properties(mainwin.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
