#pragma once

#include "tavril/scene/object.h"

#include <QString>

#include <Eigen/Core>

#include <memory>
#include <vector>

// What the overlay draws for one timed note.
struct AnnotationText {
    QString text;
    // 0-based line of the overlay's text block; -1 when the note has none.
    int lineIndex = -1;
    // False when the note has a colour of its own.
    bool usesScriptColor = true;
    Eigen::Vector3f color { 1.0f, 1.0f, 1.0f };
};

// A note with its interval, TDB seconds since J2000.0; start never exceeds end.
struct AnnotationEntry {
    double start = 0.0;
    double end = 0.0;
    AnnotationText payload;
};

// A node of a centred interval tree: the entries whose interval contains the
// centre, sorted by start, then end, then text; entries wholly before the
// centre are below the left child and those wholly after it below the right.
class AnnotationIntervalNode {
public:
    double center = 0.0;
    std::unique_ptr<AnnotationIntervalNode> left;
    std::unique_ptr<AnnotationIntervalNode> right;
    std::vector<AnnotationEntry> entries;
};

// Entries waiting to be indexed, then the tree built from them.
class AnnotationIntervalTree {
public:
    AnnotationIntervalTree();
    ~AnnotationIntervalTree();
    AnnotationIntervalTree(const AnnotationIntervalTree&) = delete;
    AnnotationIntervalTree& operator=(const AnnotationIntervalTree&) = delete;

    void addPending(AnnotationEntry entry) { m_pending.push_back(std::move(entry)); }
    // Builds the tree from the pending entries, which are taken; an earlier tree is replaced.
    void build();
    // Appends the payloads of the entries with start <= t <= end: those of the
    // left subtree, then the node's in its order, then those of the right subtree.
    void query(double t, std::vector<const AnnotationText*>* result) const;

    const AnnotationIntervalNode* root() const { return m_root.get(); }

    // The tree of a list of entries; null for an empty list.
    static std::unique_ptr<AnnotationIntervalNode> build(std::vector<AnnotationEntry> entries);

private:
    std::vector<AnnotationEntry> m_pending;
    std::unique_ptr<AnnotationIntervalNode> m_root;
};

// A named list of timed notes that the overlay writes over the scene while
// the simulated time lies in a note's interval.
class AnnotationScript : public tavril::Object {
public:
    enum TextAlignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    explicit AnnotationScript(const QString& name);
    ~AnnotationScript() override;

    const QString& name() const { return m_name; }

    // Times a and b in TDB seconds, in either order.
    void addEntry(const AnnotationText& payload, double a, double b);
    // Call once after the last addEntry; queries find nothing before it.
    void buildIndex();
    // The payloads of the notes active at t, both bounds inclusive. The
    // pointers stay valid while the script lives and its index is not rebuilt.
    std::vector<const AnnotationText*> activeEntries(double t) const;

    const Eigen::Vector3f& color() const { return m_color; }
    void setColor(float red, float green, float blue) { m_color = Eigen::Vector3f(red, green, blue); }

    // Fractions of the view's width (from the left) and height (from the top).
    Eigen::Vector2f textPosition { 0.0f, 0.0f };
    // True when no text position was given: the overlay places the text itself.
    bool defaultPosition = true;
    int textAlignment = AlignCenter;

    int highestLineIndex() const { return m_highestLineIndex; }

private:
    QString m_name;
    Eigen::Vector3f m_color { 1.0f, 1.0f, 1.0f };
    AnnotationIntervalTree m_index;
    int m_highestLineIndex = -1;
};
