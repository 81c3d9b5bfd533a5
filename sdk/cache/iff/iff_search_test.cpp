/*
 * Tests the search library: how search texts are parsed, file lookup along the current search
 * list, program and driver lookup, suffix tests and name splitting, temporary names, and the GRAPH
 * and PROJ settings. The tests change state the library shares across calls: its current search
 * list, the move-to-front setting, the working folder and the VROK and GRAPH variables. Each test
 * puts back the values it changed before it ends.
 */
#include "sdk/cache/iff/iff_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Collects the entry names in order. The loop stops at the node whose successor is null, which
// marks the end of the list and is not an entry.
std::vector<std::string> Folders(IffSearchList* list) {
  std::vector<std::string> folders;
  for (IffNode* n = IffListFirst(&list->list); n && n->successor; n = n->successor) folders.push_back(n->name);
  return folders;
}

}  // namespace

TEST(IffSearch, SearchTexts) {
  // The empty piece between ";;" is skipped, "///" shrinks to one slash, and a name with
  // backslashes still gets "/" added.
  IffSearchList* list = IffNewSearchList("C:\\Tools;;/opt/bin///");
  EXPECT_EQ(Folders(list), std::vector<std::string>({"C:\\Tools/", "/opt/bin/"}));
  IffFreeSearchList(list);
  // 260 characters is one more than the 259 allowed, so the whole piece is refused.
  const std::string piece(260, 'a');
  list = IffNewSearchList(nullptr);
  // Clearing IffError first shows that the parse itself set 40.
  IffError = 0;
  IffParseSearchPath(list, piece.c_str());
  EXPECT_EQ(IffError, 40);
  EXPECT_EQ(errno, 38);
  EXPECT_TRUE(Folders(list).empty());
  // Without its trailing slash this piece is exactly 259 characters long, the largest that is
  // accepted.
  IffParseSearchPath(list, (std::string(259, 'b') + "/").c_str());
  IffParseSearchPath(list, (std::string(261, 'c') + "\tshort").c_str());  // the long piece only is refused
  ASSERT_EQ(Folders(list).size(), 2u);
  EXPECT_EQ(Folders(list)[0], std::string(259, 'b') + "/");
  EXPECT_EQ(Folders(list)[1], "short/");
  IffFreeSearchList(list);
}

TEST(IffSearch, FindFileAlongTheCurrentList) {
  ZnxTestFolder folder;
  folder.WriteFile("one/a.txt", "a");
  folder.WriteFile("two/a.txt", "a");
  folder.WriteFile("two/b.txt", "b");
  // A folder whose name looks like a file name, to show that folders never match.
  mkdir(folder.Sub("two/dir.txt").c_str(), 0700);
  const std::string cwdFile = "iff_search_test_cwd.txt";
  // getcwd with a null buffer allocates the text, which is freed after the folder is restored.
  char* before = getcwd(nullptr, 0);
  // Moving into the test folder lets the relative names below resolve there.
  ASSERT_EQ(chdir(folder.Path()), 0);
  folder.WriteFile(cwdFile, "c");
  IffUseSearchList(nullptr);
  // No search list: the name itself.
  EXPECT_STREQ(IffFindFile(cwdFile.c_str(), "r"), "");
  EXPECT_EQ(IffFindFile("missing.txt", "r"), nullptr);
  EXPECT_EQ(IffError, 40);
  EXPECT_EQ(IffFindFile("", "r"), nullptr);
  EXPECT_EQ(IffError, 21);
  EXPECT_EQ(IffFindFile(cwdFile.c_str(), "w"), nullptr);
  EXPECT_EQ(IffError, 24);
  EXPECT_EQ(IffFindFile("two", "r"), nullptr);  // a folder is no file
  EXPECT_EQ(IffError, 11);

  // a.txt exists in both folders; the first folder listed wins.
  IffSetSearchPath((folder.Sub("one") + ";" + folder.Sub("two")).c_str());
  EXPECT_EQ(IffFindFile("a.txt", "r"), folder.Sub("one") + "/");
  EXPECT_EQ(IffFindFile("b.txt", "r+"), folder.Sub("two") + "/");
  EXPECT_EQ(IffFindFile("dir.txt", "r"), nullptr);
  // Absolute names are never searched.
  EXPECT_STREQ(IffFindFile(folder.Sub("two/b.txt").c_str(), "r"), "");
  // Move-to-front puts the folder that held the file first.
  IffSetMoveToFront(1);
  // The file is found in "two", and move-to-front puts that folder ahead of "one".
  EXPECT_EQ(IffFindFile("b.txt", "r"), folder.Sub("two") + "/");
  IffSearchList* own = IffNewSearchList("/x");
  // Swapping returns the library's list, so its new order can be checked. The swap at the next
  // step makes that list current again.
  IffSearchList* previous = IffSwapSearchList(own);
  EXPECT_EQ(Folders(previous), std::vector<std::string>({folder.Sub("two") + "/", folder.Sub("one") + "/"}));
  IffSwapSearchList(previous);
  IffSetMoveToFront(0);
  // Adding appends to the end of the current list, which is the swapped-back one.
  IffAddSearchPath("/y");
  EXPECT_EQ(Folders(previous).back(), "/y/");
  IffUseSearchList(own);  // the library's own list goes
  IffUseSearchList(nullptr);
  IffFreeSearchList(own);  // the caller's stays the caller's
  ASSERT_EQ(chdir(before), 0);
  std::free(before);
}

TEST(IffSearch, ProgramsAndDrivers) {
  // Only the first word "sh" is looked up. The folder ends in "/", so adding "sh" gives the
  // program's path.
  const char* shell = IffFindProgram("sh -c true");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(access((std::string(shell) + "sh").c_str(), X_OK), 0);
  EXPECT_EQ(IffFindProgram("no-such-program-anywhere"), nullptr);
  ZnxTestFolder folder;
  folder.WriteFile("vrok/drivers/tar", "#!/bin/sh\n");
  // The caller's VROK is saved so that it can be restored or unset at the end.
  const char* home = std::getenv("VROK");
  setenv("VROK", folder.Sub("vrok").c_str(), 1);
  char text[512];
  ASSERT_TRUE(IffDefaultSearchText(text, sizeof text, "drivers"));
  EXPECT_NE(std::string(text).find(folder.Sub("vrok/drivers")), std::string::npos);
  EXPECT_EQ(std::string(text).find(". "), std::string::npos);  // not the current folder
  EXPECT_EQ(IffFindDriver("tar"), folder.Sub("vrok/drivers") + "/");
  EXPECT_EQ(IffFindDriver("zip"), nullptr);
  // Eight bytes cannot hold the folder list, so the call fails.
  char tiny[8];
  EXPECT_FALSE(IffDefaultSearchText(tiny, sizeof tiny, "drivers"));
  if (home)
    setenv("VROK", home, 1);
  else
    unsetenv("VROK");
}

TEST(IffSearch, NamesAndSuffixes) {
  struct Extension {
    const char* spec;
    int has;
  } const extensions[] = {{"take.Z", 1}, {"take.Z,3", 1}, {"take.Z.vc", 1}, {"take.Zip", 0},
                          {"|take.Z", 0}, {"pipe:take.Z", 0}, {"takeZ", 0}, {"a.b.Z", 1}};
  // "take.Zip" fails because "i" follows ".Z". "takeZ" fails because it has no dot. "a.b.Z"
  // matches its last suffix.
  for (const Extension& e : extensions) EXPECT_EQ(IffHasExtension(e.spec, "Z"), e.has) << e.spec;
  // A suffix longer than the name never matches.
  EXPECT_EQ(IffHasExtension("take.Z", std::string(255, 'Z').c_str()), 0);

  struct Split {
    const char *path, *base, *suffix, *range;
  } const splits[] = {
      {"shots/take.0010.iff", "take", "iff", "0010"},
      {"take.iff.1-10", "take", "iff", "1-10"},
      {"C:\\shots\\take.iff", "take", "iff", ""},
      {"take.0010", "take", "", "0010"},
      {"take", "take", "", ""},
      {"take.-1.iff", "take", "iff", "-1"},
      {"a.b.c", "a.b", "c", ""},
  };
  for (const Split& s : splits) {
    std::string base, suffix, range;
    IffSplitName(s.path, &base, &suffix, &range);
    EXPECT_EQ(base, s.base) << s.path;
    EXPECT_EQ(suffix, s.suffix) << s.path;
    EXPECT_EQ(range, s.range) << s.path;
  }
  // Null outputs must be accepted without any writes.
  IffSplitName("x.y", nullptr, nullptr, nullptr);
}

TEST(IffSearch, TemporaryNamesAreNewPrivateFiles) {
  char first[512];
  char second[512];
  ASSERT_TRUE(IffTempName(first, sizeof first, "floc"));
  ASSERT_TRUE(IffTempName(second, sizeof second, "floc"));
  // Two calls with the same prefix still give distinct new files.
  EXPECT_STRNE(first, second);
  struct stat info;
  ASSERT_EQ(stat(first, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The private folder is the name up to its last slash.
  const std::string folder = std::string(first).substr(0, std::string(first).rfind('/'));
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);  // a folder of this process's own
  EXPECT_NE(std::string(first).find("/floc"), std::string::npos);
  unlink(first);
  unlink(second);
  // Four bytes cannot hold the name. The call fails and empties the buffer.
  char tiny[4];
  EXPECT_FALSE(IffTempName(tiny, sizeof tiny, "floc"));
  EXPECT_STREQ(tiny, "");
  // With no buffer at all there is nothing to empty, and the result is still false.
  EXPECT_FALSE(IffTempName(nullptr, 0, "floc"));
}

TEST(IffSearch, GraphAndProj) {
  // The "." default is only checked when GRAPH was unset before the test.
  const bool graphUnset = std::getenv("GRAPH") == nullptr;
  const char* proj = nullptr;
  const std::string graphBefore = IffGetGraphProj(&proj);
  const std::string projBefore = proj;
  if (graphUnset) {
    EXPECT_EQ(graphBefore, ".");
  }
  // A null PROJ leaves that setting as it was, as the check on proj shows.
  IffSetGraphProj("/srv/graph", nullptr);
  EXPECT_STREQ(IffGetGraphProj(&proj), "/srv/graph");
  EXPECT_STREQ(std::getenv("GRAPH"), "/srv/graph");
  EXPECT_EQ(std::string(proj), projBefore);
  // Restores both settings and the environment for the tests that follow.
  IffSetGraphProj(graphBefore.c_str(), projBefore.c_str());
}
