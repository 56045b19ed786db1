// A browse menu of files whose key handler opens the viewer on the file under
// the cursor with Enter; Esc leaves the menu.
//   browse_viewer [--headless [--keys LIST] [--screen]]
#include <quern/menus/menu_state.h>
#include <quern/menus/menus.h>
#include <quern/platform/console/keys.h>
#include <quern/platform/core/cp866.h>
#include <quern/platform/program/program.h>
#include <quern/platform/script/block.h>
#include <quern/viewer/viewer.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace quern::literals;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Three small text files to look at, in a folder of their own.
  const fs::path folder = fs::temp_directory_path() / ("quern-example-" + std::to_string(::getpid()));
  fs::create_directory(folder);
  const std::string names[] = {"prihod.txt", "rashod.txt", "ostatki.txt"};
  for (const std::string& name : names) std::ofstream(folder / name) << "File " << name << "\r\nline 2\r\n";

  const int code = quern::runProgram(
      quern::typicalApplication(),
      [&] {
        quern::Value items = quern::Value::makeList(
            {quern::Value(" Приход"_cp), quern::Value(" Расход"_cp), quern::Value(" Остатки"_cp)});
        // The handler sees the running menu's state; every key but Enter goes to
        // the menu's own handler.
        quern::Value handler = quern::block([&](const quern::Value& key) {
          if (const int k = quern::keyCode(key); k != quern::key::kEnter) return quern::HANDLEMENU(k);
          const std::string& name = names[quern::innermostMenu().current() - 1];
          quern::TEXTVIEW(quern::files(), (folder / name).string(),
                          {.top = 5, .left = 20, .bottom = 15, .right = 60, .title = quern::cp(name)});
        });
        quern::READMENU(2, 2, 6, 20, items, {.title = "Файлы"_cp, .userBlock = handler});
        return 0;
      },
      quern::programOptions(argc, argv));
  fs::remove_all(folder);
  return code;
}
