/*
 * Checks CDeclarationParser, which turns a text of C-like declarations into a list of typed fields
 * and can pack their values into bytes. Parse comes first, and either the whole text is accepted
 * or no field remains. Values are then set by field index, and the buffer must be allocated before
 * PackValues can fill it.
 */
#include "engine/DeclarationParser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The user structure the view describes at start-up.
const char kViewStructure[] =
    "int iInt1; int iInt2; int iInt3; int iInt4;\t\t\tfloat fFloat1; long lLong1; unsigned long ulLong1;\t\t\t\t"
    "enum enType {enVar1,enVar2,enVar3,enVar4} entDeclar; enum enType entDeclar1;";

// For an enum the field name is the type's tag, and the variable's name is kept apart from it.
TEST(DeclarationParser, TheViewsStructureGivesNineFields)
{
    CDeclarationParser p;
    ASSERT_EQ(1, p.Parse(kViewStructure));
    ASSERT_EQ(9, p.GetFieldCount());
    const char* names[7] = {"iInt1", "iInt2", "iInt3", "iInt4", "fFloat1", "lLong1", "ulLong1"};
    const char* types[7] = {"int", "int", "int", "int", "float", "long", "unsigned long"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(names[i], p.GetFieldName(i)) << i;
        EXPECT_EQ(types[i], p.GetTypeName(i)) << i;
    }
    EXPECT_EQ("enType", p.GetFieldName(7));
    EXPECT_EQ("entDeclar", p.GetEnumVariableName(7));
    ASSERT_EQ(4, p.GetEnumeratorCount(7));
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ("enVar" + std::to_string(e + 1), p.GetEnumeratorName(7, e));
        EXPECT_EQ(e, p.GetEnumeratorValue(7, e));
    }
    EXPECT_EQ("enType", p.GetFieldName(8));
    EXPECT_EQ("entDeclar1", p.GetEnumVariableName(8));
    // The second enum only refers to the type by its tag, so it has no enumerators of its own;
    // they stay with field 7.
    EXPECT_EQ(0, p.GetEnumeratorCount(8));
    EXPECT_EQ(2, p.GetMode());

    p.SetStructureName("User");
    // Entry 0 is the structure name, so field i stands at i + 1: field 6, ulLong1, is entry 7.
    const std::vector<std::string> listing = p.Listing();
    ASSERT_EQ(10u, listing.size());
    EXPECT_EQ("User", listing[0]);
    EXPECT_EQ("unsigned long ulLong1", listing[7]);
    EXPECT_EQ("enum enType entDeclar", listing[8]);
}

TEST(DeclarationParser, EnumeratorValuesFollowTheLastGivenOne)
{
    CDeclarationParser p;
    // A starts at 0, and C follows B with 5 + 1 = 6. Values are read as in C: 0x10 is 16, and the
    // leading zero makes 010 octal, which is 8.
    ASSERT_EQ(1, p.Parse("enum t {A, B=5, C, D = 0x10, E=010} v;"));
    const int expected[5] = {0, 5, 6, 16, 8};
    ASSERT_EQ(5, p.GetEnumeratorCount(0));
    for (int e = 0; e < 5; ++e) EXPECT_EQ(expected[e], p.GetEnumeratorValue(0, e)) << e;
    EXPECT_EQ("v", p.GetEnumVariableName(0));
}

// A comment here runs from one slash to the next. Text after the last semicolon is no declaration
// and causes no error.
TEST(DeclarationParser, CommentsAndTrailingTextAreSkipped)
{
    CDeclarationParser p;
    ASSERT_EQ(1, p.Parse("/a comment/ int a; short /b/ s; whatever without a semicolon"));
    ASSERT_EQ(2, p.GetFieldCount());
    EXPECT_EQ("a", p.GetFieldName(0));
    EXPECT_EQ("s", p.GetFieldName(1));
}

TEST(DeclarationParser, AnyBadDeclarationFailsTheWholeText)
{
    const char* bad[] = {
        "int a; bool b;",           // unknown type
        "unsigned float f;",        // unsigned of a type that has none
        "int;",                     // no name (the ';' right after the type word)
        "int a; float ;",           // no name
        "enum t {A, =3} v;",        // an enumerator without a name
        "enum t {A, B=x} v;",       // a value that is no number
        "enum t {A, B v;",          // no closing brace
        "enum t {;",                // a brace with nothing after it
        "enum t;",                  // neither enumerators nor a variable
        "/open comment int a;",     // comment without its end
    };
    // Each text gets a new parser. The field count must be 0 even where a good "int a;" comes
    // before the bad part.
    for (const char* text : bad) {
        CDeclarationParser p;
        EXPECT_EQ(0, p.Parse(text)) << text;
        EXPECT_EQ(0, p.GetFieldCount()) << text;
        EXPECT_TRUE(p.HasError()) << text;
    }
}

TEST(DeclarationParser, ValuesPackAtTheirPlaces)
{
    CDeclarationParser p;
    ASSERT_EQ(1, p.Parse("char c; double d; short s; unsigned int u;"));
    EXPECT_EQ(0, p.PackValues());  // no buffer yet
    ASSERT_EQ(1, p.AllocateValueBuffer());
    // The fields are packed without padding: 1 + 8 + 2 + 4 = 15 bytes, at offsets 0, 1, 9 and 11.
    ASSERT_EQ(15u, p.GetValueBuffer().size());
    EXPECT_EQ(1, p.SetChar(0, -2));
    EXPECT_EQ(1, p.SetDouble(1, 2.5));
    EXPECT_EQ(1, p.SetShort(2, -300));
    EXPECT_EQ(1, p.SetUInt(3, 0xdeadbeefu));
    ASSERT_EQ(1, p.PackValues());
    const uint8_t* b = p.GetValueBuffer().data();
    EXPECT_EQ(0xfe, b[0]);
    double d;
    // The double starts at offset 1 and is not aligned, so it is copied out and not read through a
    // pointer.
    std::memcpy(&d, b + 1, 8);
    EXPECT_EQ(2.5, d);
    int16_t s;
    std::memcpy(&s, b + 9, 2);
    EXPECT_EQ(-300, s);
    uint32_t u;
    std::memcpy(&u, b + 11, 4);
    EXPECT_EQ(0xdeadbeefu, u);
}

TEST(DeclarationParser, BadIndicesGiveNothingAndChangeNothing)
{
    CDeclarationParser p;
    ASSERT_EQ(1, p.Parse("int a;"));
    EXPECT_EQ(0, p.SetInt(1, 5));
    EXPECT_EQ(0, p.SetInt(-1, 5));
    EXPECT_EQ(0, p.GetInt(1));
    EXPECT_EQ("", p.GetFieldName(1));
    // Field 0 is an int, so it has no enumerators to return.
    EXPECT_EQ("", p.GetEnumeratorName(0, 0));
    EXPECT_EQ(0, p.GetEnumeratorValue(0, 3));
    EXPECT_EQ(1, p.SetInt(0, 7));
    EXPECT_EQ(7, p.GetInt(0));
    EXPECT_EQ(0, p.GetFloat(0));  // each type keeps its own value member
}

}  // namespace
