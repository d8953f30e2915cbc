# Tests of the main window.
add_executable(tst_decform ${CMAKE_CURRENT_LIST_DIR}/tst_decform.cpp)
target_link_libraries(tst_decform PRIVATE kv_mainwin Qt6::Test kv_warnings)
add_test(NAME mainwin.decform COMMAND tst_decform)
set_tests_properties(mainwin.decform PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
