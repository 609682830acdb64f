#include "app/view/message_layout.h"

#include "app/view/overlay_text.h"
#include "app/view/universe_view.h"
#include "tavril/render/texture_font.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

using tavril::TextureFont;

namespace {

// A message wraps onto at most this many lines: enough for the longest the
// program says, with long paths and names, in a window 800 pixels wide. A
// longer one is cut there, and the terminal has it whole.
constexpr int kMessageLinesMost = 6;
// A message line ends at least this many widths of "m" before anything it
// keeps clear of, so that neither's dimmed box reaches the other's letters.
constexpr float kMessageGapEms = 1.0f;
// Lines keep this far (pixels) from the view's sides: clear of the tool bar
// at the left, and alike at the right so that centred lines stay centred.
constexpr float kMessageSideMargin = 32.0f;
// A column narrower than this many characters (widths of "n") turns a
// message into a ribbon that is slow to read: it takes only messages that do
// not wrap in it. Forty is the short end of a comfortable line, and leaves
// the column beside the find panel in a view 800 pixels wide.
constexpr float kMessageColumnLeastCharacters = 40.0f;
// Narrowing a block until all its lines are clear stops after this many
// tries; each narrows it to the free span of a line it met.
constexpr int kNarrowingsMost = 16;

} // namespace

void MessageLayout::update(const std::vector<QString>& texts, const Eigen::AlignedBox2f& timeBlock,
    const Eigen::AlignedBox2f& facts, const std::vector<Eigen::AlignedBox2f>& panelBoxes, int width, int height,
    const TextureFont& font)
{
    const auto same = [](const Eigen::AlignedBox2f& a, const Eigen::AlignedBox2f& b) {
        return a.min() == b.min() && a.max() == b.max();
    };
    if (texts == m_texts && width == m_width && height == m_height && &font == m_font && same(timeBlock, m_timeBlock)
        && same(facts, m_facts)
        && std::equal(panelBoxes.begin(), panelBoxes.end(), m_panelBoxes.begin(), m_panelBoxes.end(), same)) {
        return;
    }
    m_texts = texts;
    m_timeBlock = timeBlock;
    m_facts = facts;
    m_panelBoxes = panelBoxes;
    m_width = width;
    m_height = height;
    m_font = &font;
    layOut();
}

void MessageLayout::layOut()
{
    m_wrappings.clear();
    m_linesMost = kMessageLinesMost;
    m_shownTexts = m_texts.size();
    const int lines = m_height / std::max(int(m_font->maxAscent() + m_font->maxDescent()), 1) + 1;
    Block block;
    if (!m_texts.empty()) {
        const Allowance strict;
        const Block unpanelled = highestBlock(true, { false, false, false }, lines);
        const Block centred = m_panelBoxes.empty() ? unpanelled : highestBlock(true, strict, lines);
        if (centred.found() && unpanelled.found() && centred.firstLine == unpanelled.firstLine) {
            block = centred;
        } else {
            // Pushed down by a panel, or no room without it: beside the panels, higher up.
            const Block beside = highestBlock(false, strict, centred.found() ? centred.firstLine : lines);
            block = beside.found() ? beside : centred;
        }
        // A narrow column before a cut message, and a cut message before one under a panel.
        const Allowance fallbacks[] = { { true, true, false }, { true, false, true }, { true, true, true },
            { false, false, true }, { false, true, true } };
        for (const Allowance& allowance : fallbacks) {
            if (block.found()) {
                break;
            }
            const Block narrowCentred = highestBlock(true, allowance, lines);
            const Block beside
                = highestBlock(false, allowance, narrowCentred.found() ? narrowCentred.firstLine : lines);
            block = beside.found() ? beside : narrowCentred;
        }
    }
    // More than the view holds: fewer lines a message, then fewer messages
    // (each cut one goes whole to the terminal), below the time block.
    const Allowance anyCut { false, true, true };
    while (!block.found() && !m_texts.empty() && (m_linesMost > 1 || m_shownTexts > 1)) {
        if (m_linesMost > 1) {
            --m_linesMost;
        } else {
            --m_shownTexts;
        }
        m_wrappings.clear();
        const Block centred = highestBlock(true, anyCut, lines);
        const Block beside = highestBlock(false, anyCut, centred.found() ? centred.firstLine : lines);
        block = beside.found() ? beside : centred;
    }
    if (!block.found()) {
        // Not a line free below the time block, or no messages: from the top,
        // centred, over everything, a line for each message the view holds.
        int viewLines = 0;
        while (viewLines < lines && lineBand(viewLines).min().y() >= 0.0f) {
            ++viewLines;
        }
        m_shownTexts = std::min(m_shownTexts, std::size_t(viewLines));
        m_wrappings.clear();
        block.firstLine = 0;
        block.left = kMessageSideMargin;
        block.right = float(m_width) - kMessageSideMargin;
        block.wrapping = wrapped(block.right - block.left);
    }

    Wrapping& chosen = m_wrappings[std::size_t(block.wrapping)];
    m_firstLine = block.firstLine;
    m_lineCount = chosen.lineCount;
    m_centre = std::floor((block.left + block.right) / 2.0f);
    m_lines.swap(chosen.lines);

    QStringList cuts;
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (chosen.cutMessages[i]) {
            cuts.append(m_texts[i]);
            if (!m_reportedCuts.contains(m_texts[i])) {
                // Cut on the screen, whole on the terminal.
                qInfo().noquote() << m_texts[i];
            }
        }
    }
    m_reportedCuts = cuts;
    m_wrappings.clear();
}

int MessageLayout::wrapped(float width)
{
    for (std::size_t i = 0; i < m_wrappings.size(); ++i) {
        if (m_wrappings[i].width == width) {
            return int(i);
        }
    }
    Wrapping wrapping;
    wrapping.width = width;
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (i >= m_shownTexts) {
            // Left out: cut to nothing.
            wrapping.cut = true;
            wrapping.cutMessages.push_back(true);
            wrapping.lines.emplace_back();
            continue;
        }
        bool cut = false;
        QStringList lines = wrapTextToWidth(m_texts[i], width, *m_font, m_linesMost, &cut);
        for (const QString& line : lines) {
            wrapping.widest = std::max(wrapping.widest, m_font->textWidthUtf8(line.toUtf8().toStdString()));
        }
        wrapping.lineCount += int(lines.size());
        wrapping.wrapped = wrapping.wrapped || lines.size() > 1;
        wrapping.cut = wrapping.cut || cut;
        wrapping.cutMessages.push_back(cut);
        wrapping.lines.push_back(std::move(lines));
    }
    m_wrappings.push_back(std::move(wrapping));
    return int(m_wrappings.size()) - 1;
}

Eigen::AlignedBox2f MessageLayout::lineBand(int line) const
{
    const int lineHeight = int(m_font->maxAscent() + m_font->maxDescent());
    return textLineBox(Eigen::Vector2f(0.0f, float(m_height - (line + 1) * lineHeight)), 0.0f, *m_font);
}

std::vector<MessageLayout::Span> MessageLayout::freeSpans(int line, bool facts, bool panels) const
{
    const float bottom = lineBand(line).min().y();
    const float top = lineBand(line).max().y();
    const float gap = kMessageGapEms * m_font->textWidth("m");
    std::vector<Span> spans { { kMessageSideMargin, float(m_width) - kMessageSideMargin } };
    const auto takeOut = [&](const Eigen::AlignedBox2f& box) {
        if (box.isEmpty() || box.max().y() < bottom || box.min().y() > top) {
            return;
        }
        const float left = box.min().x() - gap;
        const float right = box.max().x() + gap;
        std::vector<Span> kept;
        for (const Span& span : spans) {
            if (left > span.left) {
                kept.push_back({ span.left, std::min(span.right, left) });
            }
            if (right < span.right) {
                kept.push_back({ std::max(span.left, right), span.right });
            }
        }
        spans.swap(kept);
    };
    takeOut(m_timeBlock);
    if (facts) {
        takeOut(m_facts);
    }
    if (panels) {
        for (const Eigen::AlignedBox2f& box : m_panelBoxes) {
            takeOut(box);
        }
    }
    return spans;
}

MessageLayout::Block MessageLayout::highestBlock(bool centred, const Allowance& allowance, int before)
{
    const float middle = float(m_width / 2);
    for (int line = 0; line < before && lineBand(line).min().y() >= 0.0f; ++line) {
        // A centred column narrows beside the time block and the panels, not beside the facts.
        const std::vector<Span> spans = freeSpans(line, !centred, allowance.panels);
        const Span* column = nullptr;
        for (const Span& span : spans) {
            if (centred ? span.left <= middle && middle <= span.right
                        : !column || span.right - span.left > column->right - column->left) {
                column = &span;
            }
        }
        if (!column) {
            continue;
        }
        const float half = std::min(middle - column->left, column->right - middle);
        const Block block = centred ? blockFrom(line, middle - half, middle + half, true, allowance)
                                    : blockFrom(line, column->left, column->right, false, allowance);
        if (block.found()) {
            return block;
        }
    }
    return Block();
}

MessageLayout::Block MessageLayout::blockFrom(
    int line, float left, float right, bool centred, const Allowance& allowance)
{
    const float least = kMessageColumnLeastCharacters * m_font->textWidth("n");
    for (int narrowing = 0; narrowing < kNarrowingsMost; ++narrowing) {
        if (!(right - left >= 1.0f)) {
            return Block();
        }
        const int index = wrapped(right - left);
        const Wrapping& wrapping = m_wrappings[std::size_t(index)];
        if ((wrapping.wrapped && right - left < least && !allowance.narrow) || (wrapping.cut && !allowance.cuts)
            || lineBand(line + wrapping.lineCount - 1).min().y() < 0.0f) {
            return Block();
        }
        // The lines are centred on the column: the widest line's span holds them all.
        const float centre = std::floor((left + right) / 2.0f);
        const float start = std::floor(centre - wrapping.widest / 2.0f);
        const float end = centre + wrapping.widest / 2.0f;
        bool clear = true;
        const auto holds = [&](const Span& span) { return span.left <= start && end <= span.right; };
        for (int row = line; row < line + wrapping.lineCount && clear; ++row) {
            const std::vector<Span> free = freeSpans(row, true, allowance.panels);
            if (std::any_of(free.begin(), free.end(), holds)) {
                continue;
            }
            clear = false;
            // Lines that would reach into the facts start below them rather than narrow beside them.
            const std::vector<Span> spans = centred ? freeSpans(row, false, allowance.panels) : free;
            if (centred && std::any_of(spans.begin(), spans.end(), holds)) {
                return Block();
            }
            const auto around = std::find_if(spans.begin(), spans.end(),
                [&](const Span& span) { return span.left <= centre && centre <= span.right; });
            if (around == spans.end()) {
                return Block();
            }
            if (centred) {
                const float half = std::min({ centre - around->left, around->right - centre, (right - left) / 2.0f });
                left = centre - half;
                right = centre + half;
            } else {
                left = std::max(left, around->left);
                right = std::min(right, around->right);
            }
        }
        if (clear) {
            Block block;
            block.firstLine = line;
            block.left = left;
            block.right = right;
            block.wrapping = index;
            return block;
        }
    }
    return Block();
}
