# The control against raw system calls on ptys and loopback sockets (included from
# bench/CMakeLists.txt).
if(TARGET vornic_connector_component)
  add_library(vornic_bench_control STATIC control_rig.cpp)
  target_link_libraries(vornic_bench_control PUBLIC vornic_bench_lines vornic_connector_component)

  add_executable(vornic-bench-listen listen_bench.cpp)
  target_link_libraries(vornic-bench-listen PRIVATE vornic_bench_control)
  add_executable(vornic-bench-latency latency_bench.cpp)
  target_link_libraries(vornic-bench-latency PRIVATE vornic_bench_control)
endif()
