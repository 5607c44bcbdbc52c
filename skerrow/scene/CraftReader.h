#pragma once
// Reads a vehicle geometry text file into a CCraftUtility. The first line that is not a comment
// is the header "name|description:", every later line is ":item:item:..." after blanks or tabs.
// Items start with a keyword of two or three characters; their arguments begin at the fourth.
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/MessageReporter.h"
#include "engine/RepeatedReports.h"
#include "scene/VectorGL.h"

class CCraftUtility;

class CCraftReader : public CMessageReporter {
public:
    CCraftReader();

    // 0 when the file was read, non-zero when it could not be opened or an ac= item stopped it.
    int craft_read(CCraftUtility& geometry, const std::string& path);

    // One line without its line break (a CR before it is dropped too). False at the end of the
    // file; a last line without a line break is still returned.
    static bool ReadLine(FILE* file, std::string& line);

    void craft_error(int number, const std::string& text);
    void Dispatch(const std::string& item, int keyword);

    // Position of a category name, -1 when unknown.
    int FindCategory(const std::string& name) const;
    static const std::vector<std::string>& Keywords();
    // The 64 component category names, by position.
    static const std::vector<std::string>& CategoryNames();

private:
    // A complaint about an item: one box per topic and file, the rest logged or counted.
    void ReportItem(const std::string& topic, int kind, const std::string& text);
    void ReadHeader(const std::string& line);
    void ReadItems(const std::string& line, size_t start);

    int m_headerRead = 0;
    std::vector<std::string> m_categories;
    CCraftUtility* m_geometry = nullptr;
    std::deque<CVectorGL> m_texCoords;
    int m_stop = 0;
    std::string m_line;  // the line being read, for messages
    CRepeatedReports* m_repeated = nullptr;  // while a file is read
};
