# The control against raw system calls on ptys and loopback sockets (included from
# bench/CMakeLists.txt).
if(TARGET vornic_connector_component)
  add_library(vornic_bench_control STATIC control_rig.cpp listen_run.cpp)
  target_link_libraries(vornic_bench_control PUBLIC vornic_bench_lines vornic_connector_component)

  add_executable(vornic-bench-listen listen_bench.cpp)
  target_link_libraries(vornic-bench-listen PRIVATE vornic_bench_control)
  add_executable(vornic-bench-latency latency_bench.cpp)
  target_link_libraries(vornic-bench-latency PRIVATE vornic_bench_control)
endif()

# The session's recording against listening alone, and the replay's timing.
if(TARGET vornic_connector_component AND TARGET vornic-sim)
  add_executable(vornic-bench-capture capture_bench.cpp)
  target_link_libraries(vornic-bench-capture PRIVATE vornic_bench_control)
  target_compile_definitions(vornic-bench-capture PRIVATE
    VORNIC_SIM_BINARY="$<TARGET_FILE:vornic-sim>")
  add_dependencies(vornic-bench-capture vornic-sim)
endif()
