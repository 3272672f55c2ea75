#pragma once
// The drawable base of the number kinds whose values rule-row buttons show (ZSRange, YLS,
// YLSRange): each loads itself from and saves itself into a node. Measuring and drawing in a
// paint context join this base with the page library's paint context.
class serialize_utf8;

class iDraw {
public:
    virtual ~iDraw() = default;

    // False for a null node; the kinds' own headers say what else they refuse.
    virtual bool Load(serialize_utf8* node) = 0;
    // Nothing for a null node.
    virtual void Save(serialize_utf8* node) const = 0;

protected:
    iDraw() = default;
    iDraw(const iDraw&) = default;
    iDraw& operator=(const iDraw&) = default;
};
