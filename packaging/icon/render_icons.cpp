// Draws the desktop icon of the program from the control's own picture, at build time:
//   vornic-render-icons <theme folder> <icon name> <size>...
// writes <theme folder>/<size>x<size>/apps/<icon name>.png for each size and
// <theme folder>/scalable/apps/<icon name>.svg.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "component/dialogs/icon.h"
#include "icon_scale.h"
#include "png.h"
#include "svg.h"

namespace {

// Creates the missing parent folders and replaces a file already there; a failure in either step
// throws.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that a failure to flush the last buffered bytes is caught too. A
  // failed open or write also still shows in the stream's state here.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

// The whole text must be the number: "48" gives 48, while "48px", "+48", an empty text and "0" all
// throw.
int ParseSize(std::string_view text) {
  int size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) {
    throw std::invalid_argument("not an icon size from 1 to 1024: \"" + std::string(text) + "\"");
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name, the folder, the icon name and at least one size make four.
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <theme folder> <icon name> <size>...\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path theme = argv[1];
    const std::string file = std::string(argv[2]);
    const TBitmapData& picture = connector::ControlIcon();
    // Each size is parsed only when its turn comes: with "16 abc" the 16x16 file is already
    // written when "abc" throws, and the run ends with 1 and without the SVG.
    for (int i = 3; i < argc; ++i) {
      const int size = ParseSize(argv[i]);
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      const std::vector<std::uint8_t> png =
          packaging::EncodePng(packaging::ScaleByArea(picture, size, size));
      WriteFile(theme / folder / "apps" / (file + ".png"),
                std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    // Drawn once, from the unscaled picture, as it serves every size.
    WriteFile(theme / "scalable" / "apps" / (file + ".svg"), packaging::EncodeSvg(picture));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
