/*
 * Checks each file named on the command line and carries on after a failure, so one run reports
 * the first error of every bad file.
 */
#include "vcl/form_check.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "vcl/form_reader.h"

int FormCheckMain(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argc > 0 ? argv[0] : "vornic-formcheck");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    // Binary mode keeps the bytes as they are; the lexer skips '\r' itself.
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
      status = 1;
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
      TReadOptions options;
      options.SourceName = argv[i];
      CheckWindowDescription(text.str(), options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
  }
  return status;
}
