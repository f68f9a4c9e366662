// The models' PJL variable tables: selection by driver name, row order and
// counts, the differences between the tables, and the value-list lengths.
#include <gtest/gtest.h>

#include <string>

#include "devmode/model_pjl_tables.h"

namespace {

// Checks the PJL tables by reading the rows that CapsGetModelPjlTableFor hands out for a driver
// name. The tests pin the name matching and row counts first, then the row order with item ids,
// then what separates one model's table from another, and last the contents of single rows. Rows
// are reached by index where position matters and through Find where only the name does. Find
// gives null for a name that is not in the table and its callers dereference the result directly,
// so the names they pass must exist.
const PjlVariable* Find(const PjlTable* t, const char* name) {
  for (int32_t i = 0; i < t->count; ++i) {
    if (std::string(t->rows[i].name) == name) return &t->rows[i];
  }
  return nullptr;
}

TEST(ModelPjlTables, SelectionByDriverName) {
  const PjlTable* def = CapsGetModelPjlTableFor(nullptr);
  EXPECT_EQ(def->count, 39);
  EXPECT_EQ(CapsGetModelPjlTableFor(u"NORVA MODELB ZEMA")->count, 39);
  // Both tables have 39 rows, so only the address tells that a separate table was selected.
  EXPECT_NE(CapsGetModelPjlTableFor(u"NORVA MODELB ZEMA"), def);
  EXPECT_EQ(CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA")->count, 42);
  EXPECT_EQ(CapsGetModelPjlTableFor(u"tervox modelc zema"), def);  // exact comparison
  // One extra trailing character is enough to fall back to the default table, so a prefix match
  // would fail here.
  EXPECT_EQ(CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA2"), def);
  EXPECT_EQ(CapsGetModelPjlTableFor(u""), def);
  struct Case { uint32_t type; int32_t count; };
  // Unlike the lookup by name, the count has no default: types 3 and 0 give 0, not 39. Type 0x104
  // gives the same 42 as type 4.
  for (const Case& c : {Case{1, 39}, Case{2, 39}, Case{4, 42}, Case{0x104, 42}, Case{3, 0}, Case{0, 0}}) {
    EXPECT_EQ(CapsPjlCountForModelType(c.type), c.count) << c.type;
  }
}

TEST(ModelPjlTables, RowOrderOfTheDefaultTable) {
  const char* names[] = {"COLLATE", "OUTBIN", "TRAY", "DUPLEX", "MEMORYSIZE", "USERCODE",
                         "TRAYPAPER1", "TRAYPAPER2", "TRAYPAPER3", "MULTIPAPER",
                         "TRAYPAPERORIENT1", "TRAYPAPERORIENT2", "TRAYPAPERORIENT3",
                         "MULTIPAPERORIENT", "TRAYPAPERMEDIA1", "TRAYPAPERMEDIA2",
                         "TRAYPAPERMEDIA3", "MULTIPAPERMEDIA", "APLPAGESIZE", "APLPAGELAYOUT",
                         "PAPER", "COPIES", "SCALETYPE", "PAPERSCALEH", "PAPERSCALEW", "BINDING",
                         "MARGINODD", "MARGINEVEN", "NUP", "NUPENCLOSURE", "MEDIATYPE",
                         "DSTRESOLUTIONH", "DSTRESOLUTIONW", "SRCRESOLUTIONH", "SRCRESOLUTIONW",
                         "COLORSELECT", "SIMPLEXBINDING", "FORCEFEED", "BOOKLET"};
  // Runs parallel to names, so a new row needs an entry at the same index in both: index 4 pairs
  // MEMORYSIZE with 10012, index 37 pairs FORCEFEED with 0.
  const int32_t items[] = {119, 53, 13, 58, 10012, 10003, 10175, 10176, 10177, 10203, 10143,
                           10144, 10145, 10171, 10207, 10208, 10209, 10235, 8, 7, 46, 12, 87, 90,
                           89, 94, 98, 99, 92, 93, 54, 39, 38, 17, 14, 15, 95, 0, 724};
  const PjlTable* t = CapsGetModelPjlTableFor(nullptr);
  for (int i = 0; i < 39; ++i) {
    EXPECT_STREQ(t->rows[i].name, names[i]) << i;
    EXPECT_EQ(t->rows[i].itemId, items[i]) << names[i];
  }
  // Model C slips the fourth tray in after the third of each group.
  const PjlTable* c = CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA");
  // Each inserted row shifts the later groups by one more. By default the groups start at 6, 10
  // and 14; here they start at 6, 11 and 16, which puts their fourth trays at 9, 14 and 19.
  EXPECT_STREQ(c->rows[9].name, "TRAYPAPER4");
  EXPECT_STREQ(c->rows[14].name, "TRAYPAPERORIENT4");
  EXPECT_STREQ(c->rows[19].name, "TRAYPAPERMEDIA4");
  EXPECT_EQ(c->rows[19].itemId, 10210);
}

TEST(ModelPjlTables, DefaultAndModelBDifferOnlyInSortSizes) {
  const PjlTable* d = CapsGetModelPjlTableFor(nullptr);
  const PjlTable* b = CapsGetModelPjlTableFor(u"NORVA MODELB ZEMA");
  // Compares addresses, so both tables must share the same list objects; an equal copy would fail.
  // Row 0 is left out because its conditions differ, as checked below.
  for (int i = 1; i < 39; ++i) EXPECT_EQ(d->rows[i].values, b->rows[i].values) << i;
  // Joins the condition chain of row 0's first value in link order, so one string comparison
  // covers the ids, values, order and length.
  auto sizes = [](const PjlTable* t) {
    std::string out;
    for (const PjlCondition* c = t->rows[0].values->rows[0].conditions; c; c = c->next) {
      out += std::to_string(c->itemId) + "=" + std::to_string(c->value) + ";";
    }
    return out;
  };
  EXPECT_EQ(sizes(d), "10070=1;10012=160;10012=224;10012=352;");
  // Each 10012 value is 32 above its default counterpart, for example 192 against 160.
  EXPECT_EQ(sizes(b), "10070=1;10012=192;10012=256;10012=384;");
}

TEST(ModelPjlTables, ValuesConditionsAndListLengths) {
  const PjlTable* d = CapsGetModelPjlTableFor(nullptr);
  const PjlVariable* tray = Find(d, "TRAY");
  ASSERT_EQ(tray->values->count, 6);
  const PjlValue& alias = tray->values->rows[3];
  EXPECT_EQ(alias.flags, kPjlValueAlias);
  ASSERT_NE(alias.conditions, nullptr);
  EXPECT_EQ(alias.conditions->flags, 1u);  // must hold with the next row
  EXPECT_EQ(alias.conditions->next->itemId, 10110);
  EXPECT_EQ(alias.conditions->next->value, 2);
  EXPECT_EQ(Find(CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA"), "TRAY")->values->count, 7);
  EXPECT_EQ(Find(CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA"), "TRAYPAPER2")->values->count, 14);
  EXPECT_EQ(Find(d, "TRAYPAPER2")->values->count, 10);
  EXPECT_EQ(Find(d, "MEDIATYPE")->values->count, 20);
  EXPECT_EQ(Find(d, "PAPER")->values->count, 25);
  EXPECT_EQ(Find(d, "NUP")->values->count, 16);
  const PjlVariable* user = Find(d, "USERCODE");
  EXPECT_EQ(user->format, kPjlFormatString);
  EXPECT_EQ(user->values, nullptr);
  // The action's item, 10002, is not the row's own item id, which is 10003.
  EXPECT_EQ(user->actions->itemId, 10002);
  const PjlVariable* scale = Find(d, "PAPERSCALEH");
  ASSERT_NE(scale->range, nullptr);
  EXPECT_EQ(scale->range->conditions->itemId, 0);
  EXPECT_EQ(Find(d, "FORCEFEED")->type, kPjlTypeForceFeed);
  EXPECT_STREQ(Find(d, "FORCEFEED")->values->rows[2].variableName, "FORCEFEED");
  // Every list of the tables has a known length; anything else gives 0.
  for (const PjlTable* t : {d, CapsGetModelPjlTableFor(u"TERVOX MODELC ZEMA")}) {
    for (int32_t i = 0; i < t->count; ++i) {
      // Rows such as USERCODE have no value list, and reading count through their null pointer
      // would crash.
      if (t->rows[i].values != nullptr) {
        EXPECT_EQ(CapsGetValueListLength(t->rows[i].values), t->rows[i].values->count);
      }
    }
  }
  // The copy has the same count and rows but another address, so the expected 0 shows that lengths
  // are known by the list's identity and not read from its count field.
  PjlValueList stranger = *Find(d, "DUPLEX")->values;
  EXPECT_EQ(CapsGetValueListLength(&stranger), 0);
  EXPECT_EQ(CapsGetValueListLength(nullptr), 0);
}

}  // namespace
