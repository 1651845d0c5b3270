// Fields between delimiters: quoted only when they would split or break a
// line, with inner quotes doubled.
#include <gtest/gtest.h>

#include "core/export/export_text.h"

namespace taviron {
namespace {

TEST(DelimitedFieldTest, QuotesOnlyWhatWouldSplitTheLine) {
  struct Case {
    const char* field;
    char delimiter;
    const char* written;
  };
  const Case cases[] = {
      {"Reactor 1", ',', "Reactor 1"},
      {"Reactor 1, tip", ',', "\"Reactor 1, tip\""},
      {"Reactor 1, tip", '\t', "Reactor 1, tip"},
      {"Reactor 1; tip", ';', "\"Reactor 1; tip\""},
      {"a\tb", '\t', "\"a\tb\""},
      {"say \"hi\"", '\t', "\"say \"\"hi\"\"\""},
      {"two\nlines", ',', "\"two\nlines\""},
      {"cr\r", ';', "\"cr\r\""},
      {"", ',', ""},
      {"-5.86913740593862", ';', "-5.86913740593862"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelimitedField(c.field, c.delimiter), c.written) << c.field;
    std::string line = "x";
    AppendDelimitedField(line, c.field, c.delimiter);
    EXPECT_EQ(line, std::string("x") + c.written);
  }
}

}  // namespace
}  // namespace taviron
