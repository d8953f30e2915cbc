# The recogniser's benchmarks: speed (Google Benchmark) and the batch runner
# that bench/quality/quality.py drives.
if(TARGET kv_recog AND NOT TARGET recog_batch)
  add_executable(recog_batch ${CMAKE_CURRENT_LIST_DIR}/recog_batch.cpp)
  target_link_libraries(recog_batch PRIVATE kv_recog kv_engine kv_warnings)

  find_package(benchmark QUIET)
  if(benchmark_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/recog_bench.cpp)
    add_executable(recog_bench ${CMAKE_CURRENT_LIST_DIR}/recog_bench.cpp)
    target_include_directories(recog_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(recog_bench PRIVATE kv_recog benchmark::benchmark kv_warnings)
  endif()
endif()
