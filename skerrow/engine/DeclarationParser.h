#pragma once
// A user structure described by a text of simple typed declarations ("int a; float b; enum t
// {x, y=5} v;"): the fields with one current value each, and the values packed into one byte
// buffer in declaration order. Nothing of the engine reads the fields; the typed accessors are
// for a block or dialog that edits such a structure.
#include <cstdint>
#include <string>
#include <vector>

// Field type codes, in the order of the value members.
enum DeclarationType : int {
    kDeclInt = 0,
    kDeclUInt,
    kDeclChar,
    kDeclUChar,
    kDeclShort,
    kDeclUShort,
    kDeclLong,
    kDeclULong,
    kDeclEnum,
    kDeclFloat,
    kDeclDouble,
};

struct CDeclarationField {
    int type = kDeclInt;
    std::string typeName;
    std::string fieldName;         // the tag for an enum
    std::string enumVariableName;  // enums only
    int enumeratorCount = 0;
    std::vector<std::string> enumeratorNames;
    std::vector<int> enumeratorValues;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    int8_t charValue = 0;
    uint8_t ucharValue = 0;
    int16_t shortValue = 0;
    uint16_t ushortValue = 0;
    int32_t longValue = 0;
    uint32_t ulongValue = 0;
    int32_t enumValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    int place = 0;  // byte offset in the value buffer
};

class CDeclarationParser {
public:
    CDeclarationParser() = default;
    virtual ~CDeclarationParser() = default;

    // 1 when every declaration was read; 0 when one failed (the error flag is then set and the
    // field list is empty). Text after the last ';' is ignored.
    int Parse(const std::string& text);
    int GetFieldCount() const { return m_nFields; }
    bool HasError() const { return m_bError != 0; }

    const std::string& GetStructureName() const { return m_strStructureName; }
    void SetStructureName(const std::string& name) { m_strStructureName = name; }

    // Sizes the buffer to the fields (1 byte for char types, 2 for short types, 8 for double, 4
    // for the rest) and gives each field its place. 0 when memory ran out.
    int AllocateValueBuffer();
    // Writes every field's value in its own width at its place. 0 (error flag set) when the
    // buffer was not allocated for the current fields.
    int PackValues();
    const std::vector<uint8_t>& GetValueBuffer() const { return m_buffer; }

    // A bad field or enumerator index gives "" or 0; a setter then returns 0 and changes nothing.
    std::string GetTypeName(int field) const;
    std::string GetFieldName(int field) const;
    std::string GetEnumVariableName(int field) const;
    int GetEnumeratorCount(int field) const;
    std::string GetEnumeratorName(int field, int enumerator) const;
    int GetEnumeratorValue(int field, int enumerator) const;

    int32_t GetInt(int field) const;
    uint32_t GetUInt(int field) const;
    int8_t GetChar(int field) const;
    uint8_t GetUChar(int field) const;
    int16_t GetShort(int field) const;
    uint16_t GetUShort(int field) const;
    int32_t GetLong(int field) const;
    uint32_t GetULong(int field) const;
    int32_t GetEnum(int field) const;
    float GetFloat(int field) const;
    double GetDouble(int field) const;
    int SetInt(int field, int32_t value);
    int SetUInt(int field, uint32_t value);
    int SetChar(int field, int8_t value);
    int SetUChar(int field, uint8_t value);
    int SetShort(int field, int16_t value);
    int SetUShort(int field, uint16_t value);
    int SetLong(int field, int32_t value);
    int SetULong(int field, uint32_t value);
    int SetEnum(int field, int32_t value);
    int SetFloat(int field, float value);
    int SetDouble(int field, double value);

    // A mode word for whoever edits the structure; 2 at construction.
    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }

    // The structure name, then one line per field: its type and name ("int iInt1"; an enum's tag
    // and variable, "enum enType entDeclar").
    std::vector<std::string> Listing() const;

private:
    bool ParseDeclaration(std::string text);
    bool ParseEnumerators(std::string& text, CDeclarationField& field);
    const CDeclarationField* Field(int field) const;
    CDeclarationField* Field(int field);
    template <class T>
    int Set(int field, T CDeclarationField::*member, T value);
    template <class T>
    T Get(int field, T CDeclarationField::*member) const;

    std::vector<uint8_t> m_buffer;
    std::vector<CDeclarationField> m_fields;
    int m_bError = 0;
    int m_nFields = 0;
    std::string m_strStructureName;
    int m_nMode = 2;
    bool m_bPlaced = false;  // the buffer and places match the current fields
};
