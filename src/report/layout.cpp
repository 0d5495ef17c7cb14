/*
 * Builds the report model. Each band helper appends a default element through add(), sets the
 * fields its kind uses, and returns a reference for the fluent setters in the header. Groups are
 * kept in a deque, so a reference returned by addGroup stays usable while more groups are added.
 * The name lookups scan linearly and return the first match, or nullptr when nothing matches.
 */
#include "report/layout.h"

namespace report {

namespace {
Element &add(Band &b, ElementKind kind, Rect r)
{
    Element e;
    e.kind = kind;
    e.rect = r;
    b.elements.push_back(std::move(e));
    // This reference is valid only until another element is added to the same band, because
    // push_back may reallocate the vector.
    return b.elements.back();
}
} // namespace

Element &Band::text(const QString &caption, Rect r, const Font &f, Align a)
{
    Element &e = add(*this, ElementKind::Text, r);
    e.text = caption;
    e.font = f;
    e.align = a;
    return e;
}

Element &Band::field(const QString &column, Rect r, const Font &f, Align a)
{
    Element &e = add(*this, ElementKind::Field, r);
    e.field = column;
    e.font = f;
    e.align = a;
    return e;
}

Element &Band::sum(const QString &column, Rect r, const Font &f, Align a, const QString &resetGroup)
{
    Element &e = add(*this, ElementKind::Sum, r);
    e.field = column;
    e.font = f;
    e.align = a;
    // Leaving resetGroup empty keeps the sum running over the whole report.
    e.resetGroup = resetGroup;
    return e;
}

Element &Band::system(SystemKind kind, Rect r, const Font &f, Align a)
{
    Element &e = add(*this, ElementKind::SystemValue, r);
    e.system = kind;
    e.font = f;
    e.align = a;
    return e;
}

Element &Band::line(Rect r, double penPt)
{
    Element &e = add(*this, ElementKind::Line, r);
    // Only the weight is set; the pen colour keeps its black default.
    e.penWidth = penPt;
    return e;
}

Element &Band::box(Rect r, bool filled, QRgb fill, double penPt)
{
    Element &e = add(*this, ElementKind::Box, r);
    e.filled = filled;
    e.fillColor = fill;
    e.penWidth = penPt;
    return e;
}

Element &Band::image(std::shared_ptr<ImageSlot> slot, Rect r)
{
    Element &e = add(*this, ElementKind::Image, r);
    // The slot stays shared with whoever loads it, so the picture is read when pages are produced,
    // not here.
    e.image = std::move(slot);
    return e;
}

Element &Band::memo(const QString &column, Rect r, const Font &f)
{
    Element &e = add(*this, ElementKind::Memo, r);
    e.field = column;
    e.font = f;
    return e;
}

Group &Layout::addGroup(const QString &name, const QString &breakField)
{
    Group g;
    g.name = name;
    g.breakField = breakField;
    groups.push_back(std::move(g));
    return groups.back();
}

Group *Layout::group(const QString &name)
{
    // With duplicate names, the earlier (outer) group is found.
    for (Group &g : groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

Element *Layout::element(const QString &name)
{
    // The search order is page header, detail, summary, page footer, then each group's header and
    // footer, outermost group first. The first element whose name matches wins.
    std::vector<Band *> bands{&pageHeader, &detail, &summary, &pageFooter};
    for (Group &g : groups) {
        bands.push_back(&g.header);
        bands.push_back(&g.footer);
    }
    for (Band *b : bands)
        for (Element &e : b->elements)
            if (e.name == name)
                return &e;
    return nullptr;
}

} // namespace report
