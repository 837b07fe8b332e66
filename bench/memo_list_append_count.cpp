// Runs a number of data events against the memo or the list for callgrind to count: only
// the events themselves are collected (start-up and showing the widget are not), so that
// the counts for N and 2N events compare what appending costs.
//   vornic-bench-memo-count memo|list|vcl-memo|vcl-list N
// memo and list drive the bare views; vcl-memo and vcl-list go through vcl's controls and
// the Qt backend's peers.
#include <valgrind/callgrind.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memo_list_workload.h"

namespace {

std::vector<std::string> Chunks(unsigned long count) {
  std::vector<std::string> chunks;
  for (unsigned long i = 0; i < count; ++i) {
    chunks.push_back(bench::Chunk(i));
  }
  return chunks;
}

int CountMemo(unsigned long count) {
  TMemoView memo;
  bench::PlaceMemo(memo);
  memo.show();
  if (!QTest::qWaitForWindowExposed(&memo)) {
    std::fprintf(stderr, "the memo was not shown\n");
    return 1;
  }
  // Chunks are made before counting; converting them is part of each event.
  const std::vector<std::string> chunks = Chunks(count);
  CALLGRIND_TOGGLE_COLLECT;
  for (const std::string& chunk : chunks) {
    bench::AppendChunk(memo, chunk);
  }
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("memo: %lu events, %zu bytes\n", count, memo.NarrowLength());
  return 0;
}

int CountList(unsigned long count) {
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
  return 0;
}

int CountVcl(bool memo, unsigned long count) {
  bench::TVclWindow window;
  if (!window.Exposed) {
    std::fprintf(stderr, "the window was not shown\n");
    return 1;
  }
  const std::vector<std::string> chunks = memo ? Chunks(count) : std::vector<std::string>();
  QCoreApplication::processEvents();
  CALLGRIND_TOGGLE_COLLECT;
  for (unsigned long i = 0; i < count; ++i) {
    if (memo) {
      bench::AppendChunk(window, chunks[i]);
    } else {
      bench::AddRow(window, i);
    }
  }
  CALLGRIND_TOGGLE_COLLECT;
  if (memo) {
    std::printf("vcl-memo: %lu events, %zu bytes\n", count, window.memo->Text().size());
  } else {
    std::printf("vcl-list: %lu rows\n", count);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const kinds[] = {"memo", "list", "vcl-memo", "vcl-list"};
  int kind = -1;
  for (int k = 0; argc == 3 && k < 4; ++k) {
    if (std::strcmp(argv[1], kinds[k]) == 0) {
      kind = k;
    }
  }
  if (kind < 0) {
    std::fprintf(stderr, "usage: %s memo|list|vcl-memo|vcl-list N\n", argv[0]);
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
  switch (kind) {
    case 0:
      return CountMemo(count);
    case 1:
      return CountList(count);
    default:
      return CountVcl(kind == 2, count);
  }
}
