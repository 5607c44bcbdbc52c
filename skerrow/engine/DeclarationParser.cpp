/*
 * Splits a text at its semicolons and turns each piece into a field with a type code, names and,
 * for enums, a list of enumerators. Parse hands the pieces to ParseDeclaration, which eats its
 * piece from the front with ReadWord. A field has one value member per type; the accessors work on
 * those members, and the type code decides which one is packed. The order of calls is Parse,
 * AllocateValueBuffer to fix the byte places, then PackValues to copy the values in. A new Parse
 * makes the places stale, and a setter does not reach the buffer until the next PackValues.
 */
#include "engine/DeclarationParser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum class Word { kFound, kNone, kError };

// The cast is needed because isspace is undefined for negative values other than EOF, and bytes
// above 127 are negative where char is signed.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void TrimLeft(std::string& s)
{
    size_t n = 0;
    while (n < s.size() && IsBlank(s[n])) ++n;
    s.erase(0, n);
}

std::string Trimmed(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

// The next word of text, taken out of it. A leading "/.../" is a comment and skipped; a comment
// without its closing '/' is an error.
Word ReadWord(std::string& text, std::string& word)
{
    TrimLeft(text);
    if (!text.empty() && text[0] == '/') {
        const size_t end = text.find('/', 1);
        if (end == std::string::npos) return Word::kError;
        text.erase(0, end + 1);
        TrimLeft(text);
    }
    // word keeps its old content here, so an optional name that is absent stays empty in the
    // field.
    if (text.empty()) return Word::kNone;
    // Words end only at blanks, so punctuation stays attached: "t{x}" is one word.
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    word = text.substr(0, end);
    text.erase(0, end);
    // Leaves text at the start of its next word, which lets ParseDeclaration look for '{' at
    // text[0].
    TrimLeft(text);
    return Word::kFound;
}

struct TypeWord {
    const char* text;
    int code;
};
constexpr TypeWord kTypes[] = {{"int", kDeclInt},     {"char", kDeclChar},   {"short", kDeclShort},
                               {"long", kDeclLong},   {"enum", kDeclEnum},   {"float", kDeclFloat},
                               {"double", kDeclDouble}};
// Searched only after the word "unsigned", so "unsigned float" finds no code and the declaration
// fails.
constexpr TypeWord kUnsignedTypes[] = {
    {"int", kDeclUInt}, {"char", kDeclUChar}, {"short", kDeclUShort}, {"long", kDeclULong}};

// The match is exact and case-sensitive. -1 lies outside DeclarationType, so the caller can refuse
// an unknown type by its sign.
template <size_t N>
int TypeCode(const TypeWord (&table)[N], const std::string& word)
{
    for (const TypeWord& t : table)
        if (word == t.text) return t.code;
    return -1;
}

// Bytes a field of the type takes in the value buffer; 0 for an unknown type.
int FieldSize(int type)
{
    // These widths must equal those of the members ValueOf points to, because PackValues copies
    // this many bytes from there. The long types take 4 bytes whatever the platform's long is, as
    // their members are 32-bit.
    switch (type) {
    case kDeclChar:
    case kDeclUChar: return 1;
    case kDeclShort:
    case kDeclUShort: return 2;
    case kDeclDouble: return 8;
    case kDeclInt:
    case kDeclUInt:
    case kDeclLong:
    case kDeclULong:
    case kDeclEnum:
    case kDeclFloat: return 4;
    default: return 0;
    }
}

// The bytes of a field's own value member.
const void* ValueOf(const CDeclarationField& f)
{
    switch (f.type) {
    case kDeclInt: return &f.intValue;
    case kDeclUInt: return &f.uintValue;
    case kDeclChar: return &f.charValue;
    case kDeclUChar: return &f.ucharValue;
    case kDeclShort: return &f.shortValue;
    case kDeclUShort: return &f.ushortValue;
    case kDeclLong: return &f.longValue;
    case kDeclULong: return &f.ulongValue;
    case kDeclEnum: return &f.enumValue;
    case kDeclFloat: return &f.floatValue;
    case kDeclDouble: return &f.doubleValue;
    default: return nullptr;
    }
}

}  // namespace

int CDeclarationParser::Parse(const std::string& text)
{
    m_fields.clear();
    m_nFields = 0;
    m_bError = 0;
    // The new fields have place 0 until they are allocated; without this PackValues would write
    // them into a buffer sized for the old ones.
    m_bPlaced = false;
    std::string rest = text;
    for (;;) {
        const size_t semicolon = rest.find(';');
        // The parse ends with success when no ';' is left, and also at an empty declaration, a ';'
        // with nothing before it.
        if (semicolon == std::string::npos || semicolon == 0) return 1;
        std::string declaration = rest.substr(0, semicolon);
        rest.erase(0, semicolon + 1);
        TrimLeft(rest);
        if (!ParseDeclaration(std::move(declaration))) {
            // One bad declaration discards the whole list. m_nFields must stay equal to
            // m_fields.size(), since Field checks its index against the count alone.
            m_bError = 1;
            m_fields.clear();
            m_nFields = 0;
            return 0;
        }
    }
}

// Fills a new field at the end of the list; on false it stays there half filled until Parse clears
// the list. "enum t {x, y=5} v" gives the type enum, the field name t, two enumerators and the
// variable v. The tag needs a blank before '{', or the brace becomes part of the name.
bool CDeclarationParser::ParseDeclaration(std::string text)
{
    m_fields.emplace_back();
    ++m_nFields;
    // The reference stays good because nothing more is added to m_fields before the return.
    CDeclarationField& field = m_fields.back();
    std::string word;
    if (ReadWord(text, word) != Word::kFound) return false;
    if (word == "unsigned") {
        std::string second;
        if (ReadWord(text, second) != Word::kFound) return false;
        field.type = TypeCode(kUnsignedTypes, second);
        field.typeName = "unsigned " + second;
    } else {
        field.type = TypeCode(kTypes, word);
        field.typeName = word;
    }
    if (field.type < 0) return false;
    if (ReadWord(text, field.fieldName) != Word::kFound) return false;
    if (field.type != kDeclEnum) return true;

    // Without a list the variable name is required, as in "enum t v". After a list it may be
    // absent, so there only an unclosed comment fails.
    if (text.empty() || text[0] != '{') return ReadWord(text, field.enumVariableName) == Word::kFound;
    if (text.size() == 1 || !ParseEnumerators(text, field)) return false;
    return ReadWord(text, field.enumVariableName) != Word::kError;
}

// Takes the braces and their content off the front of text and leaves the rest for the variable
// name. Each item needs a name, so an empty list or a trailing comma fails.
bool CDeclarationParser::ParseEnumerators(std::string& text, CDeclarationField& field)
{
    const size_t close = text.find('}');
    if (close == std::string::npos) return false;
    // The caller has checked that text[0] is '{', so close is at least 1. In "{x, y=5}" it is 7,
    // and the six characters between are the list.
    const std::string list = text.substr(1, close - 1);
    text.erase(0, close + 1);
    size_t start = 0;
    // One below zero, so that a first enumerator without a value gets 0: "x, y=5, z" gives 0, 5
    // and 6.
    int value = -1;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t equals = item.find('=');
        const std::string name = Trimmed(item.substr(0, equals));
        if (name.empty()) return false;
        if (equals == std::string::npos) {
            // Adding as unsigned wraps after INT_MAX, where a signed addition would be undefined.
            value = static_cast<int>(static_cast<uint32_t>(value) + 1u);
        } else {
            const char* digits = item.c_str() + equals + 1;
            char* end = nullptr;
            // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0.
            const long long read = std::strtoll(digits, &end, 0);
            if (end == digits) return false;
            // Keeps the low 32 bits, so 0xFFFFFFFF becomes -1.
            value = static_cast<int>(static_cast<uint32_t>(read));
        }
        field.enumeratorNames.push_back(name);
        field.enumeratorValues.push_back(value);
        ++field.enumeratorCount;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Lays the fields end to end without padding: an int, a char and a double get the places 0, 4 and
// 5 in 13 bytes.
int CDeclarationParser::AllocateValueBuffer()
{
    int size = 0;
    for (CDeclarationField& f : m_fields) {
        const int bytes = FieldSize(f.type);
        if (bytes == 0) {
            m_bError = 1;
            return 0;
        }
        f.place = size;
        size += bytes;
    }
    try {
        // The swap leaves a zeroed buffer of the new size, so values packed earlier are gone until
        // PackValues runs again.
        std::vector<uint8_t>(static_cast<size_t>(size)).swap(m_buffer);
    } catch (const std::bad_alloc&) {
        m_buffer.clear();
        m_bPlaced = false;
        return 0;
    }
    m_bPlaced = true;
    return 1;
}

int CDeclarationParser::PackValues()
{
    if (!m_bPlaced) {
        m_bError = 1;
        return 0;
    }
    for (const CDeclarationField& f : m_fields) {
        const void* value = ValueOf(f);
        if (!value) {
            m_bError = 1;
            return 0;
        }
        // memcpy is needed because places are not aligned; a double may start at byte 5. The bytes
        // keep the machine's own order.
        std::memcpy(m_buffer.data() + f.place, value, static_cast<size_t>(FieldSize(f.type)));
    }
    return 1;
}

const CDeclarationField* CDeclarationParser::Field(int field) const
{
    return field >= 0 && field < m_nFields ? &m_fields[static_cast<size_t>(field)] : nullptr;
}

CDeclarationField* CDeclarationParser::Field(int field)
{
    return field >= 0 && field < m_nFields ? &m_fields[static_cast<size_t>(field)] : nullptr;
}

// The member is not checked against the field's type. SetInt on a float field succeeds, but
// PackValues still takes floatValue, because ValueOf chooses by type.
template <class T>
int CDeclarationParser::Set(int field, T CDeclarationField::*member, T value)
{
    CDeclarationField* f = Field(field);
    if (!f) return 0;
    f->*member = value;
    return 1;
}

template <class T>
T CDeclarationParser::Get(int field, T CDeclarationField::*member) const
{
    const CDeclarationField* f = Field(field);
    return f ? f->*member : T{};
}

std::string CDeclarationParser::GetTypeName(int field) const { return Get(field, &CDeclarationField::typeName); }
std::string CDeclarationParser::GetFieldName(int field) const { return Get(field, &CDeclarationField::fieldName); }
std::string CDeclarationParser::GetEnumVariableName(int field) const
{
    return Get(field, &CDeclarationField::enumVariableName);
}
int CDeclarationParser::GetEnumeratorCount(int field) const { return Get(field, &CDeclarationField::enumeratorCount); }

std::string CDeclarationParser::GetEnumeratorName(int field, int enumerator) const
{
    // ParseEnumerators adds to the count and both vectors together, so this one bound serves names
    // and values alike.
    const CDeclarationField* f = Field(field);
    if (!f || enumerator < 0 || enumerator >= f->enumeratorCount) return "";
    return f->enumeratorNames[static_cast<size_t>(enumerator)];
}

int CDeclarationParser::GetEnumeratorValue(int field, int enumerator) const
{
    const CDeclarationField* f = Field(field);
    if (!f || enumerator < 0 || enumerator >= f->enumeratorCount) return 0;
    return f->enumeratorValues[static_cast<size_t>(enumerator)];
}

int32_t CDeclarationParser::GetInt(int field) const { return Get(field, &CDeclarationField::intValue); }
uint32_t CDeclarationParser::GetUInt(int field) const { return Get(field, &CDeclarationField::uintValue); }
int8_t CDeclarationParser::GetChar(int field) const { return Get(field, &CDeclarationField::charValue); }
uint8_t CDeclarationParser::GetUChar(int field) const { return Get(field, &CDeclarationField::ucharValue); }
int16_t CDeclarationParser::GetShort(int field) const { return Get(field, &CDeclarationField::shortValue); }
uint16_t CDeclarationParser::GetUShort(int field) const { return Get(field, &CDeclarationField::ushortValue); }
int32_t CDeclarationParser::GetLong(int field) const { return Get(field, &CDeclarationField::longValue); }
uint32_t CDeclarationParser::GetULong(int field) const { return Get(field, &CDeclarationField::ulongValue); }
int32_t CDeclarationParser::GetEnum(int field) const { return Get(field, &CDeclarationField::enumValue); }
float CDeclarationParser::GetFloat(int field) const { return Get(field, &CDeclarationField::floatValue); }
double CDeclarationParser::GetDouble(int field) const { return Get(field, &CDeclarationField::doubleValue); }

int CDeclarationParser::SetInt(int field, int32_t v) { return Set(field, &CDeclarationField::intValue, v); }
int CDeclarationParser::SetUInt(int field, uint32_t v) { return Set(field, &CDeclarationField::uintValue, v); }
int CDeclarationParser::SetChar(int field, int8_t v) { return Set(field, &CDeclarationField::charValue, v); }
int CDeclarationParser::SetUChar(int field, uint8_t v) { return Set(field, &CDeclarationField::ucharValue, v); }
int CDeclarationParser::SetShort(int field, int16_t v) { return Set(field, &CDeclarationField::shortValue, v); }
int CDeclarationParser::SetUShort(int field, uint16_t v) { return Set(field, &CDeclarationField::ushortValue, v); }
int CDeclarationParser::SetLong(int field, int32_t v) { return Set(field, &CDeclarationField::longValue, v); }
int CDeclarationParser::SetULong(int field, uint32_t v) { return Set(field, &CDeclarationField::ulongValue, v); }
int CDeclarationParser::SetEnum(int field, int32_t v) { return Set(field, &CDeclarationField::enumValue, v); }
int CDeclarationParser::SetFloat(int field, float v) { return Set(field, &CDeclarationField::floatValue, v); }
int CDeclarationParser::SetDouble(int field, double v) { return Set(field, &CDeclarationField::doubleValue, v); }

std::vector<std::string> CDeclarationParser::Listing() const
{
    // The structure name takes the first line even when it is empty, so field i stands at line i +
    // 1.
    std::vector<std::string> lines{m_strStructureName};
    for (const CDeclarationField& f : m_fields) {
        std::string line = f.typeName + " " + f.fieldName;
        if (f.type == kDeclEnum && !f.enumVariableName.empty()) line += " " + f.enumVariableName;
        lines.push_back(line);
    }
    return lines;
}
