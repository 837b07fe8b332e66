# The memo's and the list's append cost as they grow, and the window end to end (included
# from bench/CMakeLists.txt).
if(TARGET vornic_qt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

  add_executable(vornic-bench-memo-list memo_list_growth_bench.cpp)
  target_link_libraries(vornic-bench-memo-list PRIVATE vornic_qt Qt6::Widgets Qt6::Test
                        benchmark::benchmark)

  # Driven by bench/run_memo_bench.sh under callgrind.
  add_executable(vornic-bench-memo-count memo_list_append_count.cpp)
  target_link_libraries(vornic-bench-memo-count PRIVATE vornic_qt Qt6::Widgets Qt6::Test)
endif()

if(TARGET vornic_qt AND TARGET vornic_ui)
  add_executable(vornic-bench-window window_bench.cpp plain_window.cpp child_process.cpp)
  target_link_libraries(vornic-bench-window PRIVATE vornic_ui vornic_qt Qt6::Widgets vornic_bench_lines)
  # The window creates the control by class ID, as the program does.
  if(TARGET vornic_connector)
    add_dependencies(vornic-bench-window vornic_connector)
  endif()
endif()

if(TARGET vornic_qt AND TARGET vornic_ui)
  add_executable(vornic-bench-paced paced_bench.cpp plain_terminal.cpp child_process.cpp)
  target_link_libraries(vornic-bench-paced PRIVATE vornic_ui vornic_qt Qt6::Widgets vornic_bench_lines)
  if(TARGET vornic_connector)
    add_dependencies(vornic-bench-paced vornic_connector)
  endif()
endif()
