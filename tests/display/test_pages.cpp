// The designer's page and object operations over the page tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/pages.h"

namespace qvr {
namespace {

// Pages as lists of object names (text entry 0).
using Layout = std::vector<std::vector<std::string>>;

// One value for each operation, so that a single table can hold cases for them all; Apply turns
// the value into the call.
enum class Op { AddPage, DeletePage, PageUp, PageDown, AddObject, DeleteObject, SendBack, BringFront };

// `changed` is the operation's return value. `after` and `selected` are checked for refused
// operations too, since a refusal must leave the layout alone but may still alter the selection. A
// selection is written {page, object}: pages count from 0, objects from 1, and object 0 means
// none.
struct OperationCase {
  const char* name;
  Layout before;
  DesignerSelection selection;
  Op op;
  bool changed;
  Layout after;
  DesignerSelection selected;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

// Pages go in from slot 0 and objects from slot 1. The layout is not checked against the table
// sizes, so a case has to fit them; an over-limit case starts from a full table and lets the
// operation try to add one more.
ProjectTables Build(const Layout& layout) {
  ProjectTables project;
  project.DisplayPageCount = static_cast<std::uint8_t>(layout.size());
  for (std::size_t p = 0; p < layout.size(); ++p) {
    DisplayPage& page = project.DisplayPages[p];
    page.ObjectCount = static_cast<std::uint8_t>(layout[p].size());
    for (std::size_t o = 0; o < layout[p].size(); ++o) page.Objects[o + 1].Texts[0] = layout[p][o];
  }
  return project;
}

// The reverse of Build. It stops at the page and object counts, so leftovers in slots beyond them
// do not affect the comparison.
Layout Read(const ProjectTables& project) {
  Layout layout;
  for (int p = 0; p < project.DisplayPageCount; ++p) {
    const DisplayPage& page = project.DisplayPages[static_cast<std::size_t>(p)];
    // The page's list is added before its objects are read, so a page without objects still
    // appears as {}.
    auto& names = layout.emplace_back();
    for (int o = 1; o <= page.ObjectCount; ++o) names.push_back(page.Objects[static_cast<std::size_t>(o)].Texts[0]);
  }
  return layout;
}

// Passes on the operation's own result and lets it change the project and selection in place.
bool Apply(Op op, ProjectTables& project, DesignerSelection& selection) {
  switch (op) {
    case Op::AddPage: return AddPage(project, selection);
    case Op::DeletePage: return DeletePage(project, selection);
    case Op::PageUp: return MovePageUp(project, selection);
    case Op::PageDown: return MovePageDown(project, selection);
    case Op::AddObject: {
      // The name "new" lets the layout show where the object landed; its other fields are not
      // compared in this table.
      DisplayObject object = NewObject(ObjectButton::Rectangle);
      object.Texts[0] = "new";
      return AppendObject(project, selection, object);
    }
    // DeleteObject takes the object number apart from the selection. With nothing selected this
    // passes 0, which the table expects to be refused.
    case Op::DeleteObject: return DeleteObject(project, selection, selection.OggettoAttivo);
    case Op::SendBack: return SendObjectBack(project, selection);
    case Op::BringFront: return BringObjectFront(project, selection);
  }
  // The switch has no default, so a compiler can warn about an Op without a case; this line serves
  // values outside the enum.
  return false;
}

// Numbered from 1, so Names("o", 32) gives "o1" to "o32". The names differ, which makes a shifted
// or lost object visible.
std::vector<std::string> Names(const char* prefix, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

// These three layouts are copied into kCases while it is initialised, so they must stay above it
// in this file.
const Layout kFourPages = {{"a"}, {"b"}, {"c"}, {"d"}};
const Layout kFull = {Names("o", 32)};
const Layout kThree = {{"a", "b", "c"}};

// Page operations clear the selected object even when refused: {2, 1} becomes {2, 0} on a fifth
// page. Refused object operations keep it, as {0, 5} stays with object 33. After a delete the
// selection keeps its number if something moved into that place, else it drops by one: deleting 2
// of 3 leaves 2, now "c", while deleting 3 of 3 leaves 2, still "b". An object moved in the order
// stays selected under its new number.
const OperationCase kCases[] = {
    {"add_page_selects_it_empty", {{"a"}}, {0, 1}, Op::AddPage, true, {{"a"}, {}}, {1, 0}},
    {"fifth_page_refused", kFourPages, {2, 1}, Op::AddPage, false, kFourPages, {2, 0}},
    {"only_page_not_deleted", {{"a"}}, {0, 1}, Op::DeletePage, false, {{"a"}}, {0, 0}},
    {"delete_middle_page", {{"a"}, {"b"}, {"c"}}, {1, 0}, Op::DeletePage, true, {{"a"}, {"c"}}, {1, 0}},
    {"delete_last_page", {{"a"}, {"b"}, {"c"}}, {2, 0}, Op::DeletePage, true, {{"a"}, {"b"}}, {1, 0}},
    {"first_page_not_moved_up", {{"a"}, {"b"}}, {0, 0}, Op::PageUp, false, {{"a"}, {"b"}}, {0, 0}},
    {"page_moved_up", {{"a"}, {"b", "c"}}, {1, 1}, Op::PageUp, true, {{"b", "c"}, {"a"}}, {0, 0}},
    {"page_moved_down", {{"a", "x"}, {"b"}}, {0, 0}, Op::PageDown, true, {{"b"}, {"a", "x"}}, {1, 0}},
    {"last_page_not_moved_down", {{"a"}, {"b"}}, {1, 0}, Op::PageDown, false, {{"a"}, {"b"}}, {1, 0}},
    {"object_appended_and_selected", {{"a"}}, {0, 0}, Op::AddObject, true, {{"a", "new"}}, {0, 2}},
    {"object_33_refused", kFull, {0, 5}, Op::AddObject, false, kFull, {0, 5}},
    {"delete_2_of_3", kThree, {0, 2}, Op::DeleteObject, true, {{"a", "c"}}, {0, 2}},
    {"delete_3_of_3", kThree, {0, 3}, Op::DeleteObject, true, {{"a", "b"}}, {0, 2}},
    {"delete_the_only_object", {{"a"}}, {0, 1}, Op::DeleteObject, true, {{}}, {0, 0}},
    {"delete_without_selection", kThree, {0, 0}, Op::DeleteObject, false, kThree, {0, 0}},
    {"send_back", kThree, {0, 2}, Op::SendBack, true, {{"b", "a", "c"}}, {0, 1}},
    {"first_not_sent_back", kThree, {0, 1}, Op::SendBack, false, kThree, {0, 1}},
    {"bring_front", kThree, {0, 2}, Op::BringFront, true, {{"a", "c", "b"}}, {0, 3}},
    {"last_not_brought_front", kThree, {0, 3}, Op::BringFront, false, kThree, {0, 3}},
    {"none_selected_not_brought_front", kThree, {0, 0}, Op::BringFront, false, kThree, {0, 0}},
};

class PageOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(PageOperations, Table) {
  const OperationCase& c = GetParam();
  ProjectTables project = Build(c.before);
  // GetParam returns a const case, so the operation works on a copy of the starting selection.
  DesignerSelection selection = c.selection;
  EXPECT_EQ(Apply(c.op, project, selection), c.changed);
  EXPECT_EQ(Read(project), c.after);
  EXPECT_EQ(selection.PaginaAttiva, c.selected.PaginaAttiva);
  EXPECT_EQ(selection.OggettoAttivo, c.selected.OggettoAttivo);
}

// The case name becomes part of the test name, so each must be unique and use only letters, digits
// and underscores.
struct ByName {
  std::string operator()(const ::testing::TestParamInfo<OperationCase>& p) const { return p.param.name; }
};
INSTANTIATE_TEST_SUITE_P(Designer, PageOperations, ::testing::ValuesIn(kCases), ByName());

// An object with every field away from its default, told apart by `seed`.
DisplayObject Everything(int seed) {
  DisplayObject o;
  o.Kind = static_cast<std::uint8_t>(seed % 19);
  // X to Border get consecutive values, so two swapped fields would show. Seeds above 250 would
  // wrap the Border byte.
  o.X = static_cast<std::uint8_t>(seed + 1);
  o.Y = static_cast<std::uint8_t>(seed + 2);
  o.Width = static_cast<std::uint8_t>(seed + 3);
  o.Height = static_cast<std::uint8_t>(seed + 4);
  o.Border = static_cast<std::uint8_t>(seed + 5);
  o.Texts = {"t" + std::to_string(seed), "alt" + std::to_string(seed)};
  o.Register = static_cast<std::int16_t>(1000 + seed);
  o.RegisterType = static_cast<std::uint8_t>(seed % 5);
  o.Bit = static_cast<std::int16_t>(seed % 16);
  o.Max = 100.5 + seed;
  o.Min = -3.25 - seed;
  o.PictureOn = 1;
  o.PictureOff = 1;
  o.Negated = o.Vertical = o.AltText = true;
  // Exactly one of the two flags is set, depending on whether the seed is even, so seeds 1 and 2
  // differ here too.
  o.Bit1Flag = seed % 2 == 0;
  o.Bit2Flag = seed % 2 == 1;
  return o;
}

// Moving a page down swaps every field of every object.
TEST(PageOperationsFields, MoveDownSwapsEveryField) {
  ProjectTables project;
  project.DisplayPageCount = 2;
  // The pages hold two objects and one, so the test also shows that the count travels with the
  // page and that object 2 reaches a slot the other page was not using.
  project.DisplayPages[0].ObjectCount = 2;
  project.DisplayPages[0].Objects[1] = Everything(1);
  project.DisplayPages[0].Objects[2] = Everything(2);
  project.DisplayPages[1].ObjectCount = 1;
  project.DisplayPages[1].Objects[1] = Everything(7);
  // Copies, because the move overwrites both table entries and the originals are needed for
  // comparison.
  const DisplayPage first = project.DisplayPages[0];
  const DisplayPage second = project.DisplayPages[1];
  DesignerSelection selection{0, 1};
  ASSERT_TRUE(MovePageDown(project, selection));
  EXPECT_EQ(project.DisplayPages[0].ObjectCount, 1);
  EXPECT_EQ(project.DisplayPages[0].Objects[1], second.Objects[1]);
  EXPECT_EQ(project.DisplayPages[1].ObjectCount, 2);
  EXPECT_EQ(project.DisplayPages[1].Objects[1], first.Objects[1]);
  EXPECT_EQ(project.DisplayPages[1].Objects[2], first.Objects[2]);

  // An object moved in the drawing order keeps every field, the alternate text included.
  selection = {1, 1};
  ASSERT_TRUE(BringObjectFront(project, selection));
  EXPECT_EQ(project.DisplayPages[1].Objects[2], first.Objects[1]);
  EXPECT_EQ(project.DisplayPages[1].Objects[1], first.Objects[2]);
}

// A page added after a delete starts empty, not with what its slot held.
TEST(PageOperationsFields, PageAddedAfterDeleteIsEmpty) {
  ProjectTables project;
  project.DisplayPageCount = 2;
  project.DisplayPages[1].ObjectCount = 3;
  project.DisplayPages[1].Objects[1] = Everything(4);
  DesignerSelection selection{1, 0};
  // Deleting the last page leaves its slot outside the count; AddPage then takes that same slot
  // again.
  ASSERT_TRUE(DeletePage(project, selection));
  ASSERT_TRUE(AddPage(project, selection));
  // Compares the whole page, including object slots beyond the count, which Read would not look
  // at.
  EXPECT_EQ(project.DisplayPages[1], DisplayPage{});
}

// A new object comes with its button's defaults, and with the alternate text off whatever
// it is given.
TEST(PageOperationsFields, NewObjects) {
  const DisplayObject picture = NewObject(ObjectButton::Picture);
  EXPECT_EQ(picture.Kind, KindPictureSmall);
  EXPECT_EQ(picture.Width, 8);
  EXPECT_EQ(picture.Height, 8);
  EXPECT_EQ(picture.Register, 26);
  EXPECT_EQ(picture.Bit, 1);
  EXPECT_EQ(picture.PictureOn, 1);
  EXPECT_EQ(picture.PictureOff, 0);
  EXPECT_TRUE(picture.Bit1Flag && picture.Bit2Flag);
  EXPECT_FALSE(picture.Negated || picture.Vertical || picture.AltText);

  const DisplayObject date = NewObject(ObjectButton::Date);
  EXPECT_EQ(date.Kind, KindDateSmall);
  EXPECT_EQ(date.Register, 24);
  EXPECT_EQ(NewObject(ObjectButton::Time).Register, 22);

  ProjectTables project;
  // AppendObject needs a page to add to, and the default selection points at page 0.
  project.DisplayPageCount = 1;
  DesignerSelection selection;
  DisplayObject label = NewObject(ObjectButton::Label);
  // Set on purpose: appending must clear the flag while the alternate text itself remains in
  // Texts[1].
  label.AltText = true;
  ASSERT_TRUE(AppendObject(project, selection, label));
  EXPECT_FALSE(project.DisplayPages[0].Objects[1].AltText);
  EXPECT_EQ(project.DisplayPages[0].Objects[1].Texts[1], "New Label 1");

  // The entries are numbered from 1, although the selection counts pages from 0.
  EXPECT_EQ(PageListEntries(3), (std::vector<std::string>{"PAGE [1]", "PAGE [2]", "PAGE [3]"}));
}

}  // namespace
}  // namespace qvr
