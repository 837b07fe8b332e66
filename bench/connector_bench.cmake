# The connector against raw system calls on a pty (included from bench/CMakeLists.txt).
if(TARGET vornic_connector_component)
  add_executable(vornic-bench-connector connector_bench.cpp)
  target_link_libraries(vornic-bench-connector PRIVATE vornic_connector_component
                        benchmark::benchmark util)
endif()
