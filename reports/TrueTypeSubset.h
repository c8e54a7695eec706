#pragma once

#include <QByteArray>
#include <QRawFont>

#include <vector>

// A TrueType font program holding a few glyphs of a font, for embedding in
// a PDF. The glyphs are rebuilt from the outlines Qt gives for them, so any
// outline font (TrueType or CFF) can be embedded the same way; glyph i of
// the program is glyphs[i] of the font.
struct TrueTypeSubset
{
    QByteArray program;
    int unitsPerEm = 0;
    // The box around every glyph, in font units with y going up.
    int xMin = 0;
    int yMin = 0;
    int xMax = 0;
    int yMax = 0;
};

TrueTypeSubset BuildTrueTypeSubset(const QRawFont &font, const std::vector<quint32> &glyphs);
