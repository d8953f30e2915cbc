# Tests of the program's start, the window's stored place, fonts, look and
# error texts.
add_executable(tst_startup ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp)
target_link_libraries(tst_startup PRIVATE kv_mainwin Qt6::Test kv_warnings)
target_compile_definitions(tst_startup PRIVATE KV_PROGRAM="$<TARGET_FILE:kvadrelot>"
                                               KV_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_startup kvadrelot)
add_test(NAME mainwin.startup COMMAND tst_startup)
set_tests_properties(mainwin.startup PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(tst_window_details ${CMAKE_CURRENT_LIST_DIR}/tst_window_details.cpp)
target_link_libraries(tst_window_details PRIVATE kv_mainwin Qt6::Test kv_warnings)
add_test(NAME mainwin.window_details COMMAND tst_window_details)
set_tests_properties(mainwin.window_details PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The same under a real window manager, where a window's frame arrives late.
add_test(NAME mainwin.window_details_wm
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-under-wm.sh $<TARGET_FILE:tst_window_details>
                 storedBoundsGiveBackTheSameWindow startupMessageOpensOverTheWindow)
# One display at a time: two runs of `xvfb-run -a` at once can pick the same
# display number, and then one window manager frames the other's windows.
set_tests_properties(mainwin.window_details_wm PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK virtual_x_display)
