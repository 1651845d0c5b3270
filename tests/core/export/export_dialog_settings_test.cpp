// What an export dialog remembers reads back as it was left, and a stored
// value that does not fit the kind gives that setting's default.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/export/export_dialog_settings.h"

namespace taviron {
namespace {

TEST(ExportDialogSettingsTest, ReadsBackAsItWasLeft) {
  const ExportKindDescriptor& hk = ExportKindOf("hk");
  ExportDialogSettings s;
  s.delimiter = ExportDelimiter::Semicolon;
  s.format = 2;
  s.layout = ExportLayout::Analysis;
  s.all = false;
  s.timeFrom = "0 01:30:00";
  s.timeTo = "5520";
  s.sensors = {1, 2, 3, 22, 28};
  EXPECT_EQ(ExportDialogSettings::FromValues(hk, s.ToValues(hk)), s);
  EXPECT_EQ(s.ToValues(hk).at("sensors"), "1-3,22,28");

  const ExportKindDescriptor& aux = ExportKindOf("aux");
  ExportDialogSettings a = ExportDialogSettings::Defaults(aux);
  a.format = 3;
  a.temperature = "21,5";
  EXPECT_EQ(ExportDialogSettings::FromValues(aux, a.ToValues(aux)), a);
}

TEST(ExportDialogSettingsTest, NothingStoredGivesTheLoadDefaults) {
  for (const ExportKindDescriptor& kind : ExportKinds()) {
    SCOPED_TRACE(kind.cliWord);
    const ExportDialogSettings s = ExportDialogSettings::FromValues(kind, {});
    EXPECT_EQ(s, ExportDialogSettings::Defaults(kind));
    EXPECT_EQ(s.delimiter, ExportDelimiter::Tab);
    EXPECT_EQ(s.format, 0);
    EXPECT_EQ(s.all, kind.allOnOpen);
  }
  EXPECT_TRUE(ExportDialogSettings::Defaults(ExportKindOf("hk")).all);
  EXPECT_FALSE(ExportDialogSettings::Defaults(ExportKindOf("spectra")).all);
}

TEST(ExportDialogSettingsTest, ValuesThatDoNotFitGiveTheirDefault) {
  const ExportKindDescriptor& hk = ExportKindOf("hk");  // three data formats
  const ExportDialogSettings defaults = ExportDialogSettings::Defaults(hk);
  const struct {
    const char* key;
    std::string value;
  } cases[] = {
      {"delimiter", "colon"}, {"format", "0"},
      {"format", "4"},        {"format", "x"},
      {"format", "12"},       {"layout", "pie"},
      {"all", "yes"},         {"sensors", "1-99"},
      {"sensors", "1,,2"},    {"timeFrom", std::string(65, '1')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    EXPECT_EQ(ExportDialogSettings::FromValues(hk, {{c.key, c.value}}), defaults);
  }
  // One bad value spoils only its own setting.
  const ExportDialogSettings s =
      ExportDialogSettings::FromValues(hk, {{"format", "9"}, {"delimiter", "comma"}});
  EXPECT_EQ(s.format, 0);
  EXPECT_EQ(s.delimiter, ExportDelimiter::Comma);
}

TEST(ExportDialogSettingsTest, AKindKeepsOnlyWhatItTakes) {
  const std::map<std::string, std::string> values = {
      {"sensors", "1-5"}, {"temperature", "25"}, {"timeFrom", "100"}, {"format", "2"}};
  const ExportDialogSettings spectra =
      ExportDialogSettings::FromValues(ExportKindOf("spectra"), values);
  EXPECT_TRUE(spectra.sensors.empty());
  EXPECT_EQ(spectra.temperature, "");
  EXPECT_EQ(spectra.timeFrom, "");
  EXPECT_EQ(spectra.format, 1);
  EXPECT_FALSE(ExportKindOf("spectra").timeList);
  const ExportDialogSettings aux = ExportDialogSettings::FromValues(ExportKindOf("aux"), values);
  EXPECT_TRUE(aux.sensors.empty());
  EXPECT_EQ(aux.temperature, "25");
  EXPECT_EQ(aux.timeFrom, "100");
}

}  // namespace
}  // namespace taviron
