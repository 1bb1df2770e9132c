// The option parser that every tool's command line goes through.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/cli.h"

namespace {

// Flat copy of one parse outcome, so that a case can compare it field by field. After a failed
// parse only error is filled and the three containers stay empty. The map keeps one value for an
// option and the set folds repeated flags into one, so neither shows how often an option was
// given.
struct Parsed {
  bool ok = false;
  std::string error;
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
};

// Takes the words by value because argv needs writable char pointers, and they point into this
// copy until parseArgs returns. There is no program name among the words: the first one is parsed
// like the rest. The options key and cd take a value, lf and plain are bare flags.
Parsed parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const auto args = tools::parseArgs(static_cast<int>(argv.size()), argv.data(), 0, {"key", "cd"},
                                     {"lf", "plain"});
  Parsed p;
  p.ok = args.ok();
  if (!args) {
    p.error = args.error().message;
    return p;
  }
  p.positional = args->positional;
  p.values = args->values;
  p.flags = args->flags;
  return p;
}

TEST(ToolArgs, OptionsValuesAndPositionalsAreToldApart) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
  };
  // A word is split at its first equals sign, so --key=K=V gives key the value K=V. After the
  // first -- everything is positional, a second -- included. An empty word still counts as a
  // value, as --cd shows.
  const Case cases[] = {
      {{"a", "--key", "K", "b"}, {"a", "b"}, {{"key", "K"}}, {}},
      {{"--key=K=V", "a"}, {"a"}, {{"key", "K=V"}}, {}},
      {{"--key", "--lf"}, {}, {{"key", "--lf"}}, {}},  // a value may look like an option
      {{"--lf", "--plain", "--lf"}, {}, {}, {"lf", "plain"}},
      {{"-", "a"}, {"-", "a"}, {}, {}},  // standard input or output
      {{"-h"}, {"-h"}, {}, {}},          // only the runner gives -h a meaning, and only first
      {{"--", "--lf", "--"}, {"--lf", "--"}, {}, {}},
      {{"--cd", "", "x"}, {"x"}, {{"cd", ""}}, {}},
      {{"--key=a", "--key=b"}, {}, {{"key", "b"}}, {}},  // the last one counts
  };
  for (const Case& c : cases) {
    // Brackets keep an empty word visible in the trace, as [].
    std::string shown;
    for (const std::string& w : c.words) shown += "[" + w + "]";
    SCOPED_TRACE(shown);
    const Parsed p = parse(c.words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.positional, c.positional);
    EXPECT_EQ(p.values, c.values);
    EXPECT_EQ(p.flags, c.flags);
  }
}

TEST(ToolArgs, WrongOptionsAreNamedInTheMessage) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // These messages are compared whole. Option names are case-sensitive, so --Key is unknown
  // although key exists.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"a", "--key"}, "option --key needs a value"},
      {{"--lf=yes"}, "option --lf takes no value"},
      {{"--Key", "K"}, "unknown option --Key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Parsed p = parse(c.words);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.message);
  }
}

TEST(ToolArgs, WholeNumbersOutsideTheirRangeAreRefused) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Both bounds belong to the range: 1 and 64 pass, 0 and 65 do not. The twenty-digit number is
  // too large for an int and must be refused, not wrapped into the range.
  const Case cases[] = {
      {"1", true, 1}, {"64", true, 64}, {"0", false, 0},  {"65", false, 0},
      {"", false, 0}, {"3x", false, 0}, {"-1", false, 0}, {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = tools::parseInt(c.text, 1, 64, "--cell");
    // This has to be fatal: the lines below read either the value or the error, and only one of
    // them is there.
    ASSERT_EQ(v.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*v, c.value);
    } else {
      EXPECT_EQ(v.error().message,
                std::string("--cell must be a whole number from 1 to 64, not \"") + c.text + "\"");
    }
  }
}

}  // namespace
