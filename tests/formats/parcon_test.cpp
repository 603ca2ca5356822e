// Parcon documents: the token rules, the tree, the accessors and the fatal errors.
#include "formats/parcon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "diag/log.h"
#include "storage/storage.h"
#include "support/case_name.h"
#include "support/log_capture.h"

namespace quib {
namespace {

// A temporary folder mounted as the only storage container.
class ParconFiles {
 public:
  // mkdtemp fills in the XXXXXX suffix in place, which is why pattern.data() must be writable. If
  // it fails, path_ stays empty.
  ParconFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quib-parcon-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    TheStorage().AddFileSystemContainer(path_, false);
  }
  // Storage is shut down before the folder is removed. The error_code overload of remove_all
  // reports failure through ignored instead of throwing, which a destructor must not do.
  ~ParconFiles() {
    TheStorage().Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // create_directories makes every missing parent too, so PathIsCutAtItsLimit can pass the whole
  // growing path each round.
  void makeDirectory(const std::string& name) const {
    std::filesystem::create_directories(path_ + "/" + name);
  }
  // Binary mode writes the text byte for byte, so \r\n pairs reach the parser unchanged. The
  // temporary stream is flushed and closed at the end of the statement.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// A list as ['name' 'value' [~ ...]]: values quoted, a value without text as ~.
std::string Dump(const ParconList& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ' ';
    const ParconItem& item = list[i];
    // A nested list recurses, so brackets mirror the tree. A name item without text prints as ~,
    // which keeps it apart from an empty quoted token printed as ''.
    if (item.kind == ParconItem::kList) {
      out += Dump(item.items);
    } else if (!item.has_text) {
      out += '~';
    } else {
      out += "'" + item.text + "'";
    }
  }
  return out + "]";
}

// Each call mounts a fresh folder, so cases never see one another's files. The tree is turned into
// a string before files goes out of scope.
std::string ParseAndDump(const std::string& text) {
  ParconFiles files;
  files.write("test.par", text);
  ParconReader reader;
  EXPECT_TRUE(ParconOpen(reader, "test.par"));
  return Dump(ParconParse(reader));
}

// name labels the case for PrintTo and CaseName, text is the file content, and tree is the
// expected Dump output.
struct TreeCase {
  const char* name;
  std::string text;
  const char* tree;
};
// gtest prints a failing parameter through this overload, so failures show the case name instead
// of the raw text.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class ParconTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(ParconTreeTest, BuildsTheExpectedTree) {
  EXPECT_EQ(ParseAndDump(GetParam().text), GetParam().tree) << "text: " << GetParam().text;
}

// A list opened with ( takes its first token as its name, while one opened with [ gets a name item
// without text (~). A stray closer at the root ends the whole document, and lists still open at
// the end of the file are closed. # starts a comment only where a token would begin, and a quote
// runs at most to the end of its line. A quoted ( or ) still acts as a bracket, and either closer
// ends either kind of list.
const TreeCase kTreeCases[] = {
    {"EmptyFile", "", "['__root__']"},
    {"ThreeRootLists",
     "(particle_limit 200) (particle_alpha 0 1 500 1 1000 0)\n[ \"text with spaces\" 12 ]\n",
     "['__root__' ['particle_limit' '200'] ['particle_alpha' '0' '1' '500' '1' '1000' '0'] "
     "[~ 'text with spaces' '12']]"},
    {"ExtraCloserEndsTheRoot", "(a 1 2) ]\n(b 3)\n", "['__root__' ['a' '1' '2']]"},
    {"MissingCloserAtTheEnd", "(a 1 2", "['__root__' ['a' '1' '2']]"},
    {"MissingClosersOfNestedLists", "(a (b 1 [c", "['__root__' ['a' ['b' '1' [~ 'c']]]]"},
    {"CommentWhereATokenBegins", "(speed 3) # comment (ignored 1)\n", "['__root__' ['speed' '3']]"},
    {"CommentLineBetweenItems", "(a 1\n# (b 2)\n3)", "['__root__' ['a' '1' '3']]"},
    {"HashInsideTokens", "(a b#c \"d # e\")", "['__root__' ['a' 'b#c' 'd # e']]"},
    {"EscapedQuoteInAName", "(\"say \\\"hi\\\"\" 1)", "['__root__' ['say \"hi\"' '1']]"},
    {"OtherBackslashesStay", "(a \"x\\y\\\\z\" c:\\dir)",
     "['__root__' ['a' 'x\\y\\\\z' 'c:\\dir']]"},
    {"QuotedCloserClosesTheList", "(a \")\" b)", "['__root__' ['a'] 'b']"},
    {"QuotedOpenerOpensAList", "(a \"(\" b))", "['__root__' ['a' ['b']]]"},
    {"EitherCloserEndsEitherList", "(a [b 1) 2]", "['__root__' ['a' [~ 'b' '1'] '2']]"},
    {"EmptyQuotedToken", "(\"\" x)", "['__root__' ['' 'x']]"},
    {"UnterminatedQuoteEndsWithItsLine", "(a \"open text\n1)",
     "['__root__' ['a' 'open text' '1']]"},
    {"QuoteDoesNotSpanLines", "(a \"one\ntwo\")", "['__root__' ['a' 'one' 'two\"']]"},
    {"BareTokensEndAtBrackets", "(a(b)c[d]e)", "['__root__' ['a' ['b'] 'c' [~ 'd'] 'e']]"},
    {"BlanksOfEveryKind", "(a\t1\v2\f3 4)", "['__root__' ['a' '1' '2' '3' '4']]"},
    {"CarriageReturnLineEnds", "(a 1\r\n2)\r\n", "['__root__' ['a' '1' '2']]"},
    {"ListAsFirstItem", "((x) 1)", "['__root__' [['x'] '1']]"},
    {"EmptyList", "() (a)", "['__root__' [] ['a']]"},
    {"StrayValuesAtTheRoot", "v1 (a) v2", "['__root__' 'v1' ['a'] 'v2']"},
};

// CaseName<TreeCase> makes each test name from the name field, and gtest requires these to be
// unique.
INSTANTIATE_TEST_SUITE_P(Tokens, ParconTreeTest, testing::ValuesIn(kTreeCases), CaseName<TreeCase>);

TEST(ParconLimits, LongLineIsCutAndTheNextLineStillRead) {
  const std::string long_word(9000, 'x');
  ParconFiles files;
  files.write("long.par", "(a " + long_word + " tail)\n(b 1)\n");
  ParconReader reader;
  ASSERT_TRUE(ParconOpen(reader, "long.par"));
  const ParconList& root = ParconParse(reader);
  // The line keeps its first 8000 characters: "(a " and 7997 x; " tail)" is dropped, so a
  // stays open and (b 1) on the next line lands inside it.
  ASSERT_EQ(root.size(), 2u);
  // root[0] is the '__root__' name item, so the first list sits at index 1. Inside a, index 0 is
  // the name, 1 the cut word and 2 the (b 1) list.
  const ParconList& a = root[1].items;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].text, std::string(kParconMaxLineLength - 3, 'x'));
  EXPECT_EQ(Dump(a[2].items), "['b' '1']");
}

TEST(ParconLimits, LongLineIsNotCutInsideACharacter) {
  std::string word;
  // Each pair of bytes is one two-byte character, 10000 bytes in all, so the line passes the
  // limit.
  for (int i = 0; i < 5000; ++i) word += "\xC3\xA9";  // two bytes each
  ParconFiles files;
  files.write("utf8.par", "(a " + word + ")");
  ParconReader reader;
  ASSERT_TRUE(ParconOpen(reader, "utf8.par"));
  const ParconList& root = ParconParse(reader);
  ASSERT_EQ(root.size(), 2u);
  const std::string& kept = root[1].items.at(1).text;
  // 3 + 2 * 3998 = 7999 bytes fit; the character that would cross the limit goes whole.
  EXPECT_EQ(kept.size(), 2u * 3998u);
  // The kept text is a prefix of the word that ends on a whole pair.
  EXPECT_EQ(kept, word.substr(0, kept.size()));
}

TEST(ParconLimits, NestingIsBounded) {
  ParconFiles files;
  // Openers are never closed, and the end of the file closes them, so exactly the limit parses
  // while one more level is fatal.
  files.write("deep_ok.par", std::string(kParconMaxNesting, '(') + "x");
  files.write("too_deep.par", std::string(kParconMaxNesting + 1, '(') + "x");
  {
    ParconReader reader;
    ASSERT_TRUE(ParconOpen(reader, "deep_ok.par"));
    const ParconList& root = ParconParse(reader);
    ASSERT_EQ(root.size(), 2u);
    // Each "(" list's first item (its name) is the next list inward.
    const ParconItem* item = &root[1];
    int depth = 0;
    while (item->kind == ParconItem::kList && !item->items.empty()) {
      item = &item->items[0];
      ++depth;
    }
    EXPECT_EQ(depth, kParconMaxNesting);
    EXPECT_EQ(item->text, "x");
  }
  LogCapture log;
  ParconReader reader;
  ASSERT_TRUE(ParconOpen(reader, "too_deep.par"));
  EXPECT_THROW(ParconParse(reader), ErrorException);
  EXPECT_TRUE(
      log.contains("Parcon Error: Lists nested deeper than 256 levels in file too_deep.par!"))
      << log.text();
}

// A failed open leaves the reader with nothing to read, and parsing it still yields the root name
// item alone.
TEST(ParconFiles, MissingFileIsNotOpened) {
  ParconFiles files;
  ParconReader reader;
  EXPECT_FALSE(ParconOpen(reader, "missing.par"));
  EXPECT_EQ(Dump(ParconParse(reader)), "['__root__']");
}

// The first, successful open must stay usable: after the fatal missing-file error, parsing still
// returns the content of there.par.
TEST(ParconFiles, RequiredFileThatIsMissingIsFatal) {
  ParconFiles files;
  files.write("there.par", "(a 1)");
  ParconReader reader;
  ParconOpenRequired(reader, "there.par");
  LogCapture log;
  EXPECT_THROW(ParconOpenRequired(reader, "effects/missing.par"), ErrorException);
  EXPECT_TRUE(log.contains("Parcon Error: Cannot find file effects/missing.par!")) << log.text();
  EXPECT_EQ(Dump(ParconParse(reader)), "['__root__' ['a' '1']]");
}

// Files are read from the last one opened down, so the lists of upper.par come first. Its unclosed
// (upper 2 is closed at the end of that file instead of taking in (lower 1).
TEST(ParconFiles, TopFileIsReadFirstAndItsOpenListsEndWithIt) {
  ParconFiles files;
  files.write("lower.par", "(lower 1)");
  files.write("upper.par", "(upper 2");
  ParconReader reader;
  ASSERT_TRUE(ParconOpen(reader, "lower.par"));
  ASSERT_TRUE(ParconOpen(reader, "upper.par"));
  const ParconList& root = ParconParse(reader);
  EXPECT_EQ(Dump(root), "['__root__' ['upper' '2'] ['lower' '1']]");
  // Each item keeps a pointer to the name of the file it came from, so the 2 and the 1 each report
  // their own file.
  EXPECT_EQ(*root[1].items[1].file, "upper.par");
  EXPECT_EQ(*root[2].items[1].file, "lower.par");
}

TEST(ParconFiles, PathIsCutAtItsLimit) {
  ParconFiles files;
  // Four folders of 200 characters and a file name that ends the path at the limit.
  std::string path;
  for (int i = 0; i < 4; ++i) {
    path += std::string(200, static_cast<char>('a' + i)) + "/";
    files.makeDirectory(path);
  }
  // Four folders of 201 characters each (200 plus '/') make 804, and the file name fills the rest,
  // so path.size() equals kParconMaxPathLength.
  path += std::string(kParconMaxPathLength - path.size(), 'f');
  files.write(path, "(a 1)");
  ParconReader reader;
  // The .ignored suffix lies past the limit, so the cut path names the file written above and the
  // open succeeds.
  ASSERT_TRUE(ParconOpen(reader, path + ".ignored"));
  const ParconList& root = ParconParse(reader);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(*root[1].items[1].file, path);
}

TEST(ParconFiles, SeventhOpenFileIsFatal) {
  ParconFiles files;
  files.write("f.par", "(a)");
  ParconReader reader;
  // One file may be opened again and again, since only the count matters: the open after
  // kParconMaxOpenFiles successful ones throws.
  for (int i = 0; i < kParconMaxOpenFiles; ++i) ASSERT_TRUE(ParconOpen(reader, "f.par"));
  LogCapture log;
  EXPECT_THROW(ParconOpen(reader, "f.par"), ErrorException);
  EXPECT_TRUE(log.contains("Parcon Error: Maximum allowed depth for file includes is 5!"))
      << log.text();
}

// A parsed document kept for the accessor tests.
class ParconAccessTest : public testing::Test {
 protected:
  // Writes and opens doc.par with the fixture's reader_, which lasts the whole test, so the
  // returned reference can be kept across checks.
  const ParconList& parse(const std::string& text) {
    files_.write("doc.par", text);
    EXPECT_TRUE(ParconOpen(reader_, "doc.par"));
    return ParconParse(reader_);
  }
  // The list at index i of the root.
  const ParconList& list(const ParconList& root, int i) {
    // When the item at i is not a list, the failure is recorded and root is returned, so the
    // caller still gets a valid reference.
    const ParconList* found = ParconSublist(ParconCursor{&root, i});
    EXPECT_NE(found, nullptr);
    return found ? *found : root;
  }

  // files_ is declared before reader_, so reader_ is destroyed first, before the storage shuts
  // down and the folder is removed.
  ParconFiles files_;
  ParconReader reader_;
};

TEST_F(ParconAccessTest, NamesTextsAndSublists) {
  const ParconList& root = parse("(named 1 (inner 2)) [x] ((first) y) ()");
  // The list name comes from item 0 of the cursor's list whatever the index, so a cursor at index
  // 1 of the root still reports '__root__'.
  EXPECT_EQ(*ParconListName(ParconCursor{&root, 1}), "__root__");
  ParconCursor named{&list(root, 1), 0};
  EXPECT_EQ(*ParconListName(named), "named");
  // A [ list, a list whose first item is a list, and an empty list all have no name.
  EXPECT_EQ(ParconListName(ParconCursor{&list(root, 2), 0}), nullptr);
  EXPECT_EQ(ParconListName(ParconCursor{&list(root, 3), 0}), nullptr);
  EXPECT_EQ(ParconListName(ParconCursor{&list(root, 4), 0}), nullptr);

  EXPECT_TRUE(ParconHasNextValue(named));
  EXPECT_EQ(*ParconNextString(named), "1");
  EXPECT_FALSE(ParconHasNextValue(named));  // a list follows
  // This second read still moves the cursor onto the (inner 2) item and returns nullptr, which is
  // why ParconSublist and ParconText below read that list item.
  EXPECT_EQ(ParconNextString(named), nullptr);
  const ParconList* inner = ParconSublist(named);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(*ParconListName(ParconCursor{inner, 0}), "inner");
  EXPECT_EQ(ParconText(named), nullptr);
  EXPECT_FALSE(ParconHasNextValue(named));  // at the end

  // The "[" list's name item has no text.
  EXPECT_EQ(ParconText(ParconCursor{&list(root, 2), 0}), nullptr);
}

TEST_F(ParconAccessTest, CursorsOutsideTheListReadNothing) {
  const ParconList& root = parse("(a 1)");
  const ParconList& a = list(root, 1);
  // Indices below zero, at the size and far past it all read nothing.
  for (int index : {-1, 2, 100}) {
    ParconCursor at{&a, index};
    EXPECT_EQ(ParconText(at), nullptr) << index;
    EXPECT_EQ(ParconSublist(at), nullptr) << index;
  }
  EXPECT_FALSE(ParconHasNextValue(ParconCursor{&a, 1}));
  // A null list is accepted and yields nullptr.
  EXPECT_EQ(ParconText(ParconCursor{nullptr, 0}), nullptr);
  EXPECT_EQ(ParconListName(ParconCursor{nullptr, 0}), nullptr);
}

TEST_F(ParconAccessTest, NumbersAreDecimalOnly) {
  const ParconList& root = parse(
      "(f abc 2.5e1xyz \" -1.5\" .5 +3 inf nan 0x10 1e999 (sub))\n"
      "(i 12abc -7 010 0x1F 2.9 abc \" +4\" (sub))");
  ParconCursor f{&list(root, 1), 0};
  // abc gives 0. 2.5e1xyz reads its leading 25. " -1.5" gives -1.5 despite its leading blank. .5
  // and +3 read as usual. inf, nan, 0x10 and the out-of-range 1e999 each give 0. The default is
  // used only when the item is not a value.
  const float expected_floats[] = {0.0f, 25.0f, -1.5f, 0.5f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (float expected : expected_floats) {
    EXPECT_FLOAT_EQ(ParconNextFloat(f, 99.0f), expected) << "item " << f.index;
  }
  EXPECT_FLOAT_EQ(ParconNextFloat(f, 99.0f), 99.0f);  // a list gives the default

  ParconCursor i{&list(root, 2), 0};
  // 12abc gives 12. 010 gives 10, not octal. 0x1F gives 0. 2.9 is cut to 2. abc gives 0. " +4"
  // gives 4.
  const int expected_ints[] = {12, -7, 10, 0, 2, 0, 4};
  for (int expected : expected_ints) EXPECT_EQ(ParconNextInt(i), expected) << "item " << i.index;
  EXPECT_EQ(ParconNextInt(i), 0);  // a list gives 0
}

// reads is how many ParconNextInt calls succeed before the failing ParconNextFloat, and message is
// the log text expected to name the last item read.
struct PastEndCase {
  const char* name;
  const char* text;
  int reads;
  const char* message;
};
void PrintTo(const PastEndCase& c, std::ostream* out) { *out << c.name; }

class ParconPastEndTest : public testing::TestWithParam<PastEndCase> {};

TEST_P(ParconPastEndTest, ReadingPastTheEndIsFatal) {
  ParconFiles files;
  files.write("effect.par", GetParam().text);
  ParconReader reader;
  ASSERT_TRUE(ParconOpen(reader, "effect.par"));
  const ParconList& root = ParconParse(reader);
  // The cursor starts at index 0 of the first list. For (range 1 2), two reads reach the 2, and
  // the third runs past the end.
  ParconCursor at{ParconSublist(ParconCursor{&root, 1}), 0};
  ASSERT_NE(at.list, nullptr);
  LogCapture log;
  for (int i = 0; i < GetParam().reads; ++i) ParconNextInt(at);
  // Reading past the end throws even though a default is given.
  EXPECT_THROW(ParconNextFloat(at, 0.0f), ErrorException);
  EXPECT_TRUE(log.contains(GetParam().message)) << log.text();
  // The failed read leaves the cursor where it was.
  EXPECT_EQ(at.index, GetParam().reads);
}

// The message names the file and text of the last item read and the list's name. In
// ListAfterTheName the last item read is the (x) list, so the value is blank. In EmptyList nothing
// was read, so both file and value are blank.
const PastEndCase kPastEndCases[] = {
    {"NamedList", "(range 1 2)", 2,
     "Parcon Error: More data expected! Last read:\n\nFile: effect.par\nValue: 2\nList name: "
     "range"},
    {"UnnamedList", "[5]", 1,
     "Parcon Error: More data expected! Last read:\n\nFile: effect.par\nValue: 5\n"
     "List name: bez nazwy"},
    {"ListAfterTheName", "(range (x))", 1,
     "Parcon Error: More data expected! Last read:\n\nFile: effect.par\nValue: \n"
     "List name: range"},
    {"EmptyList", "()", 0,
     "Parcon Error: More data expected! Last read:\n\nFile: \nValue: \nList name: bez nazwy"},
};

INSTANTIATE_TEST_SUITE_P(Reads, ParconPastEndTest, testing::ValuesIn(kPastEndCases),
                         CaseName<PastEndCase>);

}  // namespace
}  // namespace quib
