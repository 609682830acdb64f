/*
 * Finds the notes active at a given time with a centred interval tree. Added entries gather in a
 * pending list, one build moves them all into nodes, and a query then follows a single path down
 * from the root. Results point at payloads stored inside the nodes, so they depend on the tree
 * staying in place.
 */
#include "app/catalog/annotation_script.h"

#include <algorithm>
#include <tuple>
#include <utility>

AnnotationIntervalTree::AnnotationIntervalTree() = default;

AnnotationIntervalTree::~AnnotationIntervalTree() = default;

void AnnotationIntervalTree::build()
{
    // A build with nothing pending replaces the tree with null, because the previous build took
    // its entries away.
    m_root = build(std::move(m_pending));
    m_pending.clear();
}

// Each child's entries lie in one half of its parent's span, so the depth is
// bounded by the halvings a double's range allows, whatever the entries.
std::unique_ptr<AnnotationIntervalNode> AnnotationIntervalTree::build(std::vector<AnnotationEntry> entries)
{
    if (entries.empty()) {
        return nullptr;
    }
    double smallestStart = entries.front().start;
    double largestEnd = entries.front().end;
    for (const AnnotationEntry& entry : entries) {
        smallestStart = std::min(smallestStart, entry.start);
        largestEnd = std::max(largestEnd, entry.end);
    }
    auto node = std::make_unique<AnnotationIntervalNode>();
    // Entries [0, 4], [3, 7] and [8, 10] give centre 5: the first goes left, the second stays here
    // and the third goes right. The midpoint lies between the smallest start and the largest end.
    node->center = (smallestStart + largestEnd) * 0.5;

    std::vector<AnnotationEntry> leftEntries;
    std::vector<AnnotationEntry> rightEntries;
    while (!entries.empty()) {
        AnnotationEntry entry = std::move(entries.back());
        entries.pop_back();
        if (entry.end < node->center) {
            leftEntries.push_back(std::move(entry));
        } else if (entry.start > node->center) {
            rightEntries.push_back(std::move(entry));
        } else {
            node->entries.push_back(std::move(entry));
        }
    }
    // Entries equal in start, end and text may come out in either order, as std::sort is not
    // stable.
    std::sort(node->entries.begin(), node->entries.end(), [](const AnnotationEntry& a, const AnnotationEntry& b) {
        return std::tie(a.start, a.end, a.payload.text) < std::tie(b.start, b.end, b.payload.text);
    });
    node->left = build(std::move(leftEntries));
    node->right = build(std::move(rightEntries));
    return node;
}

void AnnotationIntervalTree::query(double t, std::vector<const AnnotationText*>* result) const
{
    // At most one child of each node can hold matches, and it comes first
    // only when it is the left one.
    std::vector<const AnnotationIntervalNode*> afterLeft;
    const AnnotationIntervalNode* node = m_root.get();
    while (node) {
        // Entries on the right start after the centre, so they cannot match here; this node's own
        // wait until the left ones are out.
        if (t < node->center && node->left) {
            afterLeft.push_back(node);
            node = node->left.get();
            continue;
        }
        for (const AnnotationEntry& entry : node->entries) {
            if (entry.start <= t && t <= entry.end) {
                result->push_back(&entry.payload);
            }
        }
        // At the centre itself neither child can match: left entries end before it and right ones
        // start after it.
        node = t > node->center ? node->right.get() : nullptr;
    }
    // The nodes whose left subtree was visited add their own matches after it, deepest first.
    for (auto it = afterLeft.rbegin(); it != afterLeft.rend(); ++it) {
        for (const AnnotationEntry& entry : (*it)->entries) {
            if (entry.start <= t && t <= entry.end) {
                result->push_back(&entry.payload);
            }
        }
    }
}

AnnotationScript::AnnotationScript(const QString& name)
    : m_name(name)
{
}

AnnotationScript::~AnnotationScript() = default;

void AnnotationScript::addEntry(const AnnotationText& payload, double a, double b)
{
    // Times 9 and 4 are stored as [4, 9]; the split around a centre relies on that order.
    m_index.addPending(AnnotationEntry { std::min(a, b), std::max(a, b), payload });
    m_highestLineIndex = std::max(m_highestLineIndex, payload.lineIndex);
}

void AnnotationScript::buildIndex()
{
    m_index.build();
}

std::vector<const AnnotationText*> AnnotationScript::activeEntries(double t) const
{
    std::vector<const AnnotationText*> result;
    m_index.query(t, &result);
    return result;
}
