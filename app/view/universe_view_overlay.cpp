#include "app/view/universe_view.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/view/gallery_overlay.h"
#include "app/view/marker_layer.h"
#include "app/view/observer_action.h"
#include "app/view/overlay_text.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"

#include <QDebug>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <iterator>

using tavril::TextureFont;

namespace {

const float kTextColor[3] = { 0.3f, 0.5f, 1.0f };
const float kHighlightColor[3] = { 0.45f, 0.75f, 1.0f };
// The selected body's facts start here (pixels from the left); an arc's name
// follows its label.
constexpr float kFactsLeft = 32.0f;
constexpr float kArcNameLeft = 67.0f;
// The time block starts this many widths of "m" before the right edge.
constexpr float kTimeBlockEms = 18.0f;
// Left of the time block the facts need this many widths of "m" (a
// distance with its place, a short name) to stand beside it.
constexpr float kFactsLeastEms = 20.0f;
// A fact wraps onto at most this many lines: a quoted name in the large
// font and the longest sentence about a body's absence in a view 800 pixels
// wide take two.
constexpr int kFactLinesMost = 4;
constexpr float kReticleLineWidth = 1.5f;
constexpr int kReticleArcSegments = 100;
// A ring's label sits this far (pixels) below its top.
constexpr float kReticleLabelDrop = 8.0f;
const Eigen::Vector3f kCenterIndicatorColor(0.8f, 0.8f, 1.0f);
constexpr float kCenterIndicatorSize = 10.0f;
constexpr int kCenterIndicatorStyle = 1;
constexpr float kCenterIndicatorFadeSize = 5.0f;
constexpr float kMarkerNear = 1.0f;
constexpr float kMarkerFar = 100.0f;
// Behind a line of overlay text the scene is dimmed to at most this
// brightness, as much as the text's alpha, so that labels and bright bodies
// there leave its letters readable; the dark sky stays as it is.
constexpr float kTextBackingBrightness = 0.1f;

int lineHeight(const TextureFont& font)
{
    return int(font.maxAscent() + font.maxDescent());
}

float emWidth(const TextureFont& font)
{
    return font.textWidth("m");
}

float timeBlockLeft(int windowWidth, const TextureFont& font)
{
    return float(windowWidth) - kTimeBlockEms * emWidth(font);
}

void glColorWithAlpha(const float (&rgb)[3], float alpha)
{
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
}

// The start of a text of that width drawn with the alignment at x, on a whole pixel.
float alignedStart(float x, float textWidth, int alignment)
{
    if (alignment == AlignTextEnd) {
        x -= textWidth;
    } else if (alignment == AlignTextCenter) {
        x -= textWidth / 2.0f;
    }
    // Whole pixels keep the glyphs' texels on the screen's.
    return std::floor(x);
}

} // namespace

float factsRightBeside(const Eigen::AlignedBox2f& facts, float right, const std::vector<Eigen::AlignedBox2f>& panels,
    float leastRight, float gap)
{
    for (const Eigen::AlignedBox2f& panel : panels) {
        const bool besideRows = panel.min().y() < facts.max().y() && panel.max().y() > facts.min().y();
        const float before = panel.min().x() - gap;
        if (besideRows && before < right && before >= leastRight && panel.max().x() > facts.min().x()) {
            right = before;
        }
    }
    return right;
}

QString fitTextToWidth(const QString& text, float maxWidth, const TextureFont& font)
{
    const auto width = [&font](const QString& part) { return font.textWidthUtf8(part.toUtf8().toStdString()); };
    if (width(text) <= maxWidth) {
        return text;
    }
    const QString ellipsis = QStringLiteral("...");
    const float room = maxWidth - width(ellipsis);
    if (room < 0.0f) {
        return QString();
    }
    // The longest start that fits: widths only grow with the length.
    int low = 0;
    int high = text.size();
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (width(text.left(middle)) <= room) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // Cut between characters as drawn: never between the halves of a
    // character above U+FFFF, nor between a letter and its accents.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(low);
    if (!characters.isAtBoundary()) {
        low = std::max(characters.toPreviousBoundary(), 0);
    }
    QString start = text.left(low);
    while (!start.isEmpty() && start.back().isSpace()) {
        start.chop(1);
    }
    return start + ellipsis;
}

QStringList wrapTextToWidth(const QString& text, float maxWidth, const TextureFont& font, int maxLines, bool* cut)
{
    const auto width = [&](int from, int to) {
        return font.textWidthUtf8(QStringView(text).mid(from, to - from).toUtf8().toStdString());
    };
    const auto skipBlanks = [&](int position) {
        while (position < text.size() && text[position].isSpace()) {
            ++position;
        }
        return position;
    };
    const auto endWithoutBlanks = [&](int from, int to) {
        while (to > from && text[to - 1].isSpace()) {
            --to;
        }
        return to;
    };
    // The last of the ends (ascending) whose line from `from` fits; -1 for none.
    const auto lastFitting = [&](int from, const std::vector<int>& ends) {
        int fitting = -1;
        int low = 0;
        int high = int(ends.size()) - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            if (width(from, endWithoutBlanks(from, ends[std::size_t(middle)])) <= maxWidth) {
                fitting = ends[std::size_t(middle)];
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        return fitting;
    };
    const auto boundaries = [&](QTextBoundaryFinder::BoundaryType type, int from, int to) {
        std::vector<int> ends;
        QTextBoundaryFinder finder(type, text);
        finder.setPosition(from);
        for (int end = finder.toNextBoundary(); end != -1 && end <= to; end = finder.toNextBoundary()) {
            ends.push_back(end);
        }
        return ends;
    };

    std::vector<int> breaks = boundaries(QTextBoundaryFinder::Line, 0, text.size());
    // A path's leading slash stays with the path: the break after it (the
    // rules allow none before it) moves before it, so no line ends on a lone "/".
    for (int& end : breaks) {
        if (end >= 2 && text[end - 1] == QLatin1Char('/') && text[end - 2].isSpace()) {
            --end;
        }
    }
    QStringList lines;
    int start = skipBlanks(0);
    while (start < text.size()) {
        if (lines.size() + 1 >= std::max(maxLines, 1)) {
            const QString rest = text.mid(start, endWithoutBlanks(start, text.size()) - start);
            lines.append(fitTextToWidth(rest, maxWidth, font));
            if (cut) {
                *cut = lines.back() != rest;
            }
            return lines;
        }
        const std::vector<int> ends(std::upper_bound(breaks.begin(), breaks.end(), start), breaks.end());
        int end = lastFitting(start, ends);
        if (end < 0) {
            // A word wider than the line: as much of it as fits, one character at least.
            const std::vector<int> characters
                = boundaries(QTextBoundaryFinder::Grapheme, start, ends.empty() ? text.size() : ends.front());
            end = std::max(lastFitting(start, characters), characters.empty() ? text.size() : characters.front());
        }
        lines.append(text.mid(start, endWithoutBlanks(start, end) - start));
        start = skipBlanks(end);
    }
    if (cut) {
        *cut = false;
    }
    return lines;
}

Eigen::Vector2f drawAlignedText(const QString& text, const Eigen::Vector2f& point, int alignment, TextureFont* font)
{
    if (!font) {
        return point;
    }
    const std::string bytes = text.toUtf8().toStdString();
    const float x = alignment == AlignTextStart ? std::floor(point.x())
                                                : alignedStart(point.x(), font->textWidthUtf8(bytes), alignment);
    font->bind();
    return font->renderUtf8(bytes, Eigen::Vector2f(x, point.y()));
}

void drawArc(double startAngle, double endAngle, double radius, const Eigen::Vector2f& centre, int segments)
{
    glBegin(GL_LINE_STRIP);
    for (const Eigen::Vector2f& point : arcPoints(startAngle, endAngle, radius, centre, segments)) {
        glVertex2f(point.x(), point.y());
    }
    glEnd();
}

void drawTexturedRect(float x, float y, float width, float height)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x, y);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x + width, y);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x + width, y + height);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y + height);
    glEnd();
}

Eigen::Vector2f UniverseView::drawBackedText(const QString& text, const Eigen::Vector2f& point, int alignment,
    TextureFont* font, const float (&rgb)[3], float alpha)
{
    if (!font || text.isEmpty()) {
        return point;
    }
    const float width = font->textWidthUtf8(text.toUtf8().toStdString());
    const Eigen::Vector2f start(alignedStart(point.x(), width, alignment), point.y());
    m_backedTexts.push_back({ text, start, width, font, { rgb[0], rgb[1], rgb[2], alpha } });
    return start + Eigen::Vector2f(width, 0.0f);
}

// Blending by minimum leaves dark pixels alone and dims no pixel twice where
// boxes meet; every box goes down before any text, so that no box covers the
// descenders and commas of the line above or the end of the text before it.
void UniverseView::drawBackedTexts()
{
    glDisable(GL_TEXTURE_2D);
    glBlendEquation(GL_MIN);
    for (const BackedText& line : m_backedTexts) {
        const Eigen::AlignedBox2f box = textLineBox(line.start, line.width, *line.font);
        const float ceiling = 1.0f - line.color[3] * (1.0f - kTextBackingBrightness);
        glColor4f(ceiling, ceiling, ceiling, 1.0f);
        drawTexturedRect(box.min().x(), box.min().y(), box.sizes().x(), box.sizes().y());
    }
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_TEXTURE_2D);
    for (const BackedText& line : m_backedTexts) {
        glColor4fv(line.color);
        drawAlignedText(line.text, line.start, AlignTextStart, line.font);
    }
    m_backedTexts.clear();
}

void UniverseView::drawOverlay()
{
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    glViewport(0, 0, w, h);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    const double reticle = 1.0 - (m_realTime - m_fovChangeTime);
    if (reticle > 0.0) {
        drawReticle(float(reticle * 0.5));
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_gallery) {
        m_gallery->render(Eigen::Vector4i(0, 0, width(), height()));
    }

    beginPixelProjection();
    // The open panels, in device pixels with the origin at the bottom left:
    // the facts and the messages keep clear of them.
    const float ratio = float(devicePixelRatio());
    m_panelBoxes.clear();
    for (const QRectF& area : m_panelAreas) {
        m_panelBoxes.emplace_back(Eigen::Vector2f(float(area.left()) * ratio, float(h) - float(area.bottom()) * ratio),
            Eigen::Vector2f(float(area.right()) * ratio, float(h) - float(area.top()) * ratio));
    }
    const float textAlpha = float(std::clamp(m_realTime - TextFadeStart, 0.0, 1.0));
    glColorWithAlpha(kTextColor, textAlpha);
    glEnable(GL_TEXTURE_2D);
    InfoTextBoxes infoText;
    if (m_infoTextVisible && m_mediumFont) {
        infoText = drawInfoText(textAlpha);
    }
    const int freeLine = drawMessages(textAlpha, infoText);
    drawAnnotations(freeLine, textAlpha);
    drawBackedTexts();
    glDisable(GL_TEXTURE_2D);

    if (m_markers) {
        drawMarkers();
    }

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_realTime < StartUpFadeDuration) {
        glColor4f(0.0f, 0.0f, 0.0f, float(1.0 - m_realTime / StartUpFadeDuration));
        drawTexturedRect(0.0f, 0.0f, float(w), float(h));
    }
    endPixelProjection();
}

UniverseView::InfoTextBoxes UniverseView::drawInfoText(float alpha)
{
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    const int mediumLine = lineHeight(*m_mediumFont);
    const float firstLine = float(h - lineHeight(*m_largeFont));

    QStringList timeLines;
    switch (m_timeDisplay) {
    case TimeDisplayUtc:
        timeLines.append(utcTimeText(m_simulationTime));
        break;
    case TimeDisplayLocal:
        timeLines.append(localTimeText(m_simulationTime));
        break;
    case TimeDisplayMultiple:
        timeLines = multipleTimeTexts(m_simulationTime);
        break;
    default:
        break;
    }
    timeLines.append(timeRateText(m_settings->timeScale(), m_settings->pauseState()));
    const float timeLeft = timeBlockLeft(w, *m_mediumFont);
    float y = firstLine;
    InfoTextBoxes boxes;
    for (const QString& line : timeLines) {
        drawBackedText(line, Eigen::Vector2f(timeLeft, y), AlignTextStart, m_mediumFont.get(), kTextColor, alpha);
        // To the right edge: the block's width changes with its texts, its place does not.
        boxes.timeBlock.extend(textLineBox(Eigen::Vector2f(timeLeft, y), float(w) - timeLeft, *m_mediumFont));
        y -= float(mediumLine);
    }

    if (!m_selectedEntity) {
        return boxes;
    }
    const std::size_t firstFact = m_backedTexts.size();
    const SelectedBodyFacts facts
        = selectedBodyFacts(*m_selectedEntity, m_observer->absolutePosition(m_simulationTime), m_simulationTime);
    // The facts end an "m" before the time block, wrapping there; where the
    // room left of it is too narrow, they start below it and take the view.
    const float em = emWidth(*m_mediumFont);
    const int largeLine = lineHeight(*m_largeFont);
    float factsRight = timeLeft - em;
    float nameBaseline = firstLine;
    if (factsRight - kFactsLeft < kFactsLeastEms * em) {
        factsRight = float(w) - em;
        nameBaseline = y + float(mediumLine - largeLine);
    }
    // Draws the fact's lines from `left`, the first on the baseline y, and
    // moves y to the baseline after the last.
    const auto drawFact = [&](const QString& fact, float left, TextureFont* font, const float(&rgb)[3], float step) {
        for (const QString& line : wrapTextToWidth(fact, factsRight - left, *font, kFactLinesMost, nullptr)) {
            drawBackedText(line, Eigen::Vector2f(left, y), AlignTextStart, font, rgb, alpha);
            y -= step;
        }
    };
    // All the facts, wrapped at factsRight; returns their box.
    const auto drawFacts = [&] {
        y = nameBaseline;
        drawFact(facts.name, kFactsLeft, m_largeFont.get(), kHighlightColor, float(largeLine));
        // The medium lines follow one medium line below the name's last baseline.
        y = std::min(y + float(largeLine), nameBaseline) - float(mediumLine);
        drawFact(facts.distance + facts.coordinates, kFactsLeft, m_mediumFont.get(), kTextColor, float(mediumLine));
        drawFact(facts.hold, kFactsLeft, m_mediumFont.get(), kTextColor, float(mediumLine));
        drawFact(facts.radius, kFactsLeft, m_mediumFont.get(), kTextColor, float(mediumLine));
        if (!facts.arcName.isEmpty()) {
            drawBackedText(
                tr("Arc:"), Eigen::Vector2f(kFactsLeft, y), AlignTextStart, m_mediumFont.get(), kTextColor, alpha);
            const float arcColor[3] = { facts.arcColored ? facts.arcColor.red() : kTextColor[0],
                facts.arcColored ? facts.arcColor.green() : kTextColor[1],
                facts.arcColored ? facts.arcColor.blue() : kTextColor[2] };
            // The visualizer's name goes below rather than over the arc's.
            drawFact(facts.arcName, kArcNameLeft, m_mediumFont.get(), arcColor, float(mediumLine));
        }
        if (m_selectedVisualizer && !m_selectedVisualizerName.empty()) {
            drawFact(messageQuote(QString::fromStdString(m_selectedVisualizerName)), kFactsLeft, m_mediumFont.get(),
                kTextColor, float(mediumLine));
        }
        Eigen::AlignedBox2f box;
        for (auto line = m_backedTexts.cbegin() + std::ptrdiff_t(firstFact); line != m_backedTexts.cend(); ++line) {
            box.extend(textLineBox(line->start, line->width, *line->font));
        }
        return box;
    };
    boxes.facts = drawFacts();
    // They wrap short of an open panel beside them as of the time block,
    // where it leaves them their least room; narrower, they reach further
    // down, beside more panels, so again until none is in their way. A
    // panel that leaves them less room (one at the left edge) covers them.
    for (std::size_t round = 0; round < m_panelBoxes.size(); ++round) {
        const float right
            = factsRightBeside(boxes.facts, factsRight, m_panelBoxes, kFactsLeft + kFactsLeastEms * em, em);
        if (right >= factsRight) {
            break;
        }
        factsRight = right;
        m_backedTexts.resize(firstFact);
        boxes.facts = drawFacts();
    }
    return boxes;
}

int UniverseView::drawMessages(float textAlpha, const InfoTextBoxes& infoText)
{
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    const int mediumLine = lineHeight(*m_mediumFont);
    // A status set before the veil was gone starts its time in the first
    // frame after that, whenever the start lets one be drawn.
    if (m_statusMessageWaiting && m_realTime >= StartUpFadeDuration) {
        m_statusMessageTime = m_realTime;
        m_statusMessageWaiting = false;
    }
    // The note, the SPICE message and the status lines, in that order, as far as they show.
    m_shownMessages.clear();
    m_shownMessageAlphas.clear();
    const auto show = [this](const QString& text, float alpha) {
        if (alpha > 0.0f && !text.isEmpty()) {
            m_shownMessages.push_back(text);
            m_shownMessageAlphas.push_back(alpha);
        }
    };
    show(m_noteText, messageAlpha(m_realTime - m_noteStartTime, m_noteDuration));
    if (m_settings->spiceMessagesVisibility()) {
        show(m_spiceMessage, readMessageAlpha(m_realTime - m_spiceMessageTime, int(m_spiceMessage.size())));
    }
    if (m_settings->statusMessagesVisibility()) {
        const float statusAlpha = m_statusMessageWaiting
            ? textAlpha
            : readMessageAlpha(m_realTime - m_statusMessageTime, m_statusCharacters);
        for (const QString& line : m_shownStatusLines) {
            show(line, statusAlpha);
        }
    }

    m_messageLayout.update(m_shownMessages, infoText.timeBlock, infoText.facts, m_panelBoxes, w, h, *m_mediumFont);

    int line = m_messageLayout.firstLine();
    for (std::size_t i = 0; i < m_shownMessages.size(); ++i) {
        for (const QString& text : m_messageLayout.lines(i)) {
            drawBackedText(text, Eigen::Vector2f(m_messageLayout.centre(), float(h - (line + 1) * mediumLine)),
                AlignTextCenter, m_mediumFont.get(), kHighlightColor, m_shownMessageAlphas[i]);
            ++line;
        }
    }
    return line;
}

void UniverseView::drawAnnotations(int freeMessageLine, float alpha)
{
    if (!m_catalog) {
        return;
    }
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    const int mediumLine = lineHeight(*m_mediumFont);
    for (const QString& name : m_catalog->annotationScriptNames()) {
        const AnnotationScript* script = m_catalog->findAnnotationScript(name);
        if (!script) {
            continue;
        }
        const std::vector<const AnnotationText*> entries = script->activeEntries(m_simulationTime);
        if (entries.empty()) {
            continue;
        }
        Eigen::Vector2f anchor(float(w / 2), float(h - (freeMessageLine + 2) * mediumLine));
        if (!script->defaultPosition) {
            anchor = Eigen::Vector2f(float(w) * script->textPosition.x(), (1.0f - script->textPosition.y()) * float(h));
        }
        const std::vector<int> lines = annotationLines(entries, script->highestLineIndex());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Eigen::Vector3f& color = entries[i]->usesScriptColor ? script->color() : entries[i]->color;
            const float rgb[3] = { color.x(), color.y(), color.z() };
            drawBackedText(entries[i]->text, anchor - Eigen::Vector2f(0.0f, float(lines[i] * mediumLine)),
                script->textAlignment, m_mediumFont.get(), rgb, alpha);
        }
    }
}

void UniverseView::drawMarkers()
{
    const Eigen::Vector4i viewport = sceneViewport();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const Eigen::Quaterniond orientation = m_observer->absoluteOrientation(m_simulationTime);
    if (m_settings->stereoMode() == SimulationSettings::SideBySide) {
        // Each half shows the markers where its eye sees their bodies, and
        // only there.
        glEnable(GL_SCISSOR_TEST);
        for (const StereoEye& eye : stereoEyes(viewport)) {
            glScissor(eye.viewport[0], eye.viewport[1], eye.viewport[2], eye.viewport[3]);
            drawMarkersSeenFrom(eye.position, orientation, eye.projection, eye.viewport);
        }
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const tavril::ViewProjection projection = tavril::ViewProjection::createPerspective(
        float(m_fovY), float(viewport[2]) / float(std::max(viewport[3], 1)), kMarkerNear, kMarkerFar);
    drawMarkersSeenFrom(m_observer->absolutePosition(m_simulationTime), orientation, projection, viewport);
}

void UniverseView::drawMarkersSeenFrom(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation,
    const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport)
{
    m_markers->render(position, orientation, projection, viewport, m_simulationTime, m_realTime);

    if (!m_settings->centerIndicatorVisibility()) {
        return;
    }
    Marker indicator;
    const auto* flight = dynamic_cast<const GotoObserverAction*>(m_currentAction.get());
    indicator.body = tavril::CountedPtr<tavril::Entity>(flight ? flight->target() : m_observer->center());
    if (!indicator.body) {
        return;
    }
    indicator.color.head<3>() = kCenterIndicatorColor;
    indicator.size = kCenterIndicatorSize * float(devicePixelRatio());
    indicator.style = kCenterIndicatorStyle;
    indicator.fadeSize = kCenterIndicatorFadeSize;
    indicator.pinToEdge = true;
    MarkerLayer::renderMarker(position, orientation, projection, viewport, m_simulationTime, m_realTime, indicator);
}

void UniverseView::drawReticle(float alpha)
{
    const int w = int(width() * devicePixelRatio());
    const int h = int(height() * devicePixelRatio());
    beginPixelProjection();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(kReticleLineWidth);
    const Eigen::Vector2f centre(float(w / 2), float(h / 2));
    const double aspect = double(w) / double(std::max(h, 1));
    for (const double ringDegrees : ReticleRingSizes) {
        const double size = ringDegrees * kRadiansPerDegree;
        const float opacity = float(reticleRingOpacity(size, m_fovY, aspect)) * alpha;
        if (!(opacity > 0.0f)) {
            continue;
        }
        glColorWithAlpha(kTextColor, opacity);
        const double radius = h / 2.0 * size / m_fovY;
        const double gap = reticleGapAngle(radius);
        glDisable(GL_TEXTURE_2D);
        drawArc(kHalfPi + gap, 5.0 * kHalfPi - gap, radius, centre, kReticleArcSegments);
        glEnable(GL_TEXTURE_2D);
        drawAlignedText(reticleRingLabel(ringDegrees),
            Eigen::Vector2f(centre.x(), centre.y() + float(radius) - kReticleLabelDrop), AlignTextCenter,
            m_labelFont.get());
        glDisable(GL_TEXTURE_2D);
    }
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    endPixelProjection();
}
