#pragma once
// What the simulation clock knows of a block: a name for its messages and the time-control key
// it last granted the block.
#include <string>

class CNamedObject {
public:
    virtual ~CNamedObject() = default;
    virtual std::string GetName() const { return "no name given"; }

    int m_nTimeControlKey = 0;
};
