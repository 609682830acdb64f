#pragma once

#include <QString>
#include <QStringList>

#include <Eigen/Geometry>

#include <vector>

namespace tavril {
class TextureFont;
}

// Where the overlay puts its messages: one block of lines, every message
// wrapped into one column and each line centred in it, one line height
// apart from a line counted from the top of the view. Coordinates are
// device pixels with the origin at the bottom left; line n has its
// baseline at height - (n + 1) x the font's line height.
//
// The block keeps its lines' boxes clear of the boxes it is given (the time
// block, the selected body's facts, the open panels), at least the width of
// an "m" beside them, and inside the view. It is centred on the view at the
// highest line where it can be, in a column at least 40 characters wide or
// one that takes every message on one line, and cuts none: beside the time
// block and the panels the column narrows to clear them, while lines that
// would reach into the facts start below them instead. Where the open
// panels push such a block down, a block set in the widest free part of a
// line above that, beside the panels, is taken instead. Only where nothing
// fits are narrower columns taken, then messages cut (a cut message is
// written whole to the terminal once), then panels covered, then messages
// cut to fewer lines and the last ones left out, so that the block stays
// within the view; only where no line below the time block is free does it
// start at the top, a line a message, over everything.
//
// The layout is made again only when the texts, the boxes, the view's size
// or the font change: unchanged, update() allocates nothing.
class MessageLayout {
public:
    // Lays out the texts (none empty) in that order for a view of that size
    // (device pixels) in the font, which must outlive the layout's use of it.
    // The time block's and the facts' boxes may be empty; the panels' boxes
    // are the panels and the title over the view.
    void update(const std::vector<QString>& texts, const Eigen::AlignedBox2f& timeBlock,
        const Eigen::AlignedBox2f& facts, const std::vector<Eigen::AlignedBox2f>& panelBoxes, int width, int height,
        const tavril::TextureFont& font);

    // The line of the block's first line, counted from the top.
    int firstLine() const { return m_firstLine; }
    // The block's line count over all its messages.
    int lineCount() const { return m_lineCount; }
    // The x (pixels) each line is centred on.
    float centre() const { return m_centre; }
    // The lines of the message of that index in the last update's texts.
    const QStringList& lines(std::size_t message) const { return m_lines[message]; }

private:
    // One way to lay the messages out: their lines wrapped into a column
    // width, the widest of them, and whether any wrapped or was cut.
    struct Wrapping {
        float width = 0.0f;
        std::vector<QStringList> lines;
        float widest = 0.0f;
        int lineCount = 0;
        bool wrapped = false;
        bool cut = false;
        std::vector<bool> cutMessages;
    };
    struct Block {
        int firstLine = -1;
        float left = 0.0f;
        float right = 0.0f;
        // The index of its wrapping; -1 for no block.
        int wrapping = -1;
        bool found() const { return wrapping >= 0; }
    };
    // What a search for a block may give up.
    struct Allowance {
        bool panels = true;
        bool narrow = false;
        bool cuts = false;
    };
    struct Span {
        float left;
        float right;
    };

    void layOut();
    // The index of the wrapping into that width, made once per layout.
    int wrapped(float width);
    // The parts of the line's row free of the time block and, when asked,
    // of the facts and the panels.
    std::vector<Span> freeSpans(int line, bool facts, bool panels) const;
    // The highest block, centred on the view or in the widest free span of
    // its first line, that starts above the line `before`.
    Block highestBlock(bool centred, const Allowance& allowance, int before);
    // The block from that line in that column, narrowed until every line
    // of it is clear; none when it cannot be.
    Block blockFrom(int line, float left, float right, bool centred, const Allowance& allowance);
    // The box of an empty line's dimmed backing at the left edge: its rows.
    Eigen::AlignedBox2f lineBand(int line) const;

    // What the layout was made for.
    std::vector<QString> m_texts;
    Eigen::AlignedBox2f m_timeBlock;
    Eigen::AlignedBox2f m_facts;
    std::vector<Eigen::AlignedBox2f> m_panelBoxes;
    int m_width = -1;
    int m_height = -1;
    const tavril::TextureFont* m_font = nullptr;

    // The wrappings tried while it is made, of the first m_shownTexts texts
    // in at most m_linesMost lines each.
    std::vector<Wrapping> m_wrappings;
    int m_linesMost = 0;
    std::size_t m_shownTexts = 0;

    int m_firstLine = 0;
    int m_lineCount = 0;
    float m_centre = 0.0f;
    std::vector<QStringList> m_lines;
    // The texts cut at the last layout, which went whole to the terminal.
    QStringList m_reportedCuts;
};
