/*
 * Tests two Linux helpers. The first, scheme_handler_entry, must build a desktop entry that starts
 * the program with one link for each URL scheme it handles. It must also keep the program path a
 * single Exec argument whatever characters the path holds. The second, with_default_application,
 * edits mimeapps.list text so that one MIME type defaults to a given entry while every other line
 * is kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scheme_desktop_entry_linux.h"

using parlune::platform::LinkSchemeTarget;
using parlune::platform::scheme_handler_entry;
using parlune::platform::with_default_application;

namespace {

// Finds "\nExec=" rather than "Exec=" so that only a key at the start of a line matches. It skips
// the six characters of "Exec=" plus the newline and cuts at the next newline. For example,
// "...\nExec=/p %u\nX" gives "/p %u".
std::string exec_line(const std::string& entry) {
  const std::size_t at = entry.find("\nExec=");
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

TEST(DesktopEntry, StartsTheProgramWithOneLinkForEachScheme) {
  // The result is tested for truth before it is dereferenced, because a path that cannot be
  // written safely yields an empty result instead of a string.
  const auto entry = scheme_handler_entry({"com.example.app", "Parlune", "/opt/Parlune/parlune"}, {"parlune", "tarnwicklive"});
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(entry->find("\nName=Parlune\n"), std::string::npos);
  EXPECT_NE(entry->find("\nMimeType=x-scheme-handler/parlune;x-scheme-handler/tarnwicklive;\n"), std::string::npos);
  // A plain path needs no quoting, and the trailing %u is the field code through which one link is
  // passed per start.
  EXPECT_EQ(exec_line(*entry), "/opt/Parlune/parlune %u");
}

TEST(DesktopEntry, QuotesThePathSoThatItStaysOneArgument) {
  const struct {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/a b/p", R"("/a b/p" %u)"},
      {"/100%/p", R"("/100%%/p" %u)"},
      {"/a\"b/p", R"("/a\\"b/p" %u)"},
      {"/a$b`c/p", R"("/a\\$b\\`c/p" %u)"},
      {"/a\\b/p", R"("/a\\\\b/p" %u)"},
  };
  for (const auto& c : cases) {
    const auto entry = scheme_handler_entry({"com.example.app", "Parlune", c.path}, {"parlune"});
    ASSERT_TRUE(entry) << c.path;
    EXPECT_EQ(exec_line(*entry), c.exec) << c.path;
  }
  // A newline could start a second Exec key, so the path is refused outright instead of escaped.
  EXPECT_FALSE(scheme_handler_entry({"com.example.app", "Parlune", "/a\nExec=evil"}, {"parlune"}));
}

// The cases pin the editing rules. Empty input creates the section. An existing key written with
// blanks around = is rewritten without them. A new key goes at the end of [Default Applications],
// before its blank line. The same key under another section is left alone, and a new section is
// added after a blank line, supplying the missing final newline. A key that only starts with the
// MIME type is a different key.
TEST(MimeappsList, SetsTheDefaultAndKeepsEverythingElse) {
  const char* mime = "x-scheme-handler/parlune";
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file yet", "", "[Default Applications]\nx-scheme-handler/parlune=our.desktop\n"},
      {"another handler is replaced",
       "[Default Applications]\ntext/plain=ed.desktop\nx-scheme-handler/parlune = other.desktop\n",
       "[Default Applications]\ntext/plain=ed.desktop\nx-scheme-handler/parlune=our.desktop\n"},
      {"added to the end of the existing section",
       "[Default Applications]\ntext/plain=ed.desktop\n\n[Added Associations]\nimage/png=view.desktop;\n",
       "[Default Applications]\ntext/plain=ed.desktop\nx-scheme-handler/parlune=our.desktop\n\n"
       "[Added Associations]\nimage/png=view.desktop;\n"},
      {"the same key in another section is not touched",
       "[Added Associations]\nx-scheme-handler/parlune=other.desktop;",
       "[Added Associations]\nx-scheme-handler/parlune=other.desktop;\n\n"
       "[Default Applications]\nx-scheme-handler/parlune=our.desktop\n"},
      {"a longer key is another key",
       "[Default Applications]\nx-scheme-handler/parlunex=other.desktop\n",
       "[Default Applications]\nx-scheme-handler/parlunex=other.desktop\nx-scheme-handler/parlune=our.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_application(c.before, mime, "our.desktop"), c.after) << c.name;
  }
}

}  // namespace
