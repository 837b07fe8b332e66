// Runs a number of data events against the memo or the list for callgrind to count: only
// the events themselves are collected (start-up and showing the widget are not), so that
// the counts for N and 2N events compare what appending costs.
//   vornic-bench-memo-count memo|list N
#include <valgrind/callgrind.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memo_list_workload.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "memo") != 0 && std::strcmp(argv[1], "list") != 0)) {
    std::fprintf(stderr, "usage: %s memo|list N\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const unsigned long count = std::strtoul(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || count == 0) {
    std::fprintf(stderr, "N must be a positive number, not \"%s\"\n", argv[2]);
    return 2;
  }
  bench::UseOffscreenByDefault();
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  if (std::strcmp(argv[1], "memo") == 0) {
    TMemoView memo;
    bench::PlaceMemo(memo);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo)) {
      std::fprintf(stderr, "the memo was not shown\n");
      return 1;
    }
    // Chunks are made before counting; converting them is part of each event.
    std::vector<std::string> chunks;
    for (unsigned long i = 0; i < count; ++i) {
      chunks.push_back(bench::Chunk(i));
    }
    CALLGRIND_TOGGLE_COLLECT;
    for (const std::string& chunk : chunks) {
      bench::AppendChunk(memo, chunk);
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("memo: %lu events, %zu bytes\n", count, memo.NarrowLength());
  } else {
    TListBoxView list;
    bench::PlaceList(list);
    list.show();
    if (!QTest::qWaitForWindowExposed(&list)) {
      std::fprintf(stderr, "the list was not shown\n");
      return 1;
    }
    CALLGRIND_TOGGLE_COLLECT;
    for (unsigned long i = 0; i < count; ++i) {
      bench::AddRow(list, i);
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("list: %lu rows\n", count);
  }
  return 0;
}
