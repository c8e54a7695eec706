#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <vector>

// One font of a PDF: the glyphs used so far, numbered from 0 in the order
// they were first used (the font's .notdef glyph is 0), with their widths and
// the characters they show.
class TPdfFont
{
public:
    // `font` at any size; `tag` is the six capital letters that name the subset.
    TPdfFont(const QRawFont &font, const QByteArray &tag);

    // The code of a glyph of the font, taken on first use.
    quint16 code(quint32 glyph)
    {
        if (glyph < m_codes.size() && (m_codes[glyph] || glyph == 0))
            return m_codes[glyph];
        return addGlyph(glyph);
    }
    // Advance of a code in thousandths of the font size.
    double width(quint16 code) const { return m_widths[code]; }
    // The text a code stands for when the PDF is read; the first one given stays.
    void setText(quint16 code, QStringView text);

    QByteArray baseFont() const; // tag+PostScript-like name
    QByteArray widthArray() const;
    QByteArray toUnicode() const;
    // The font program and the PDF font descriptor entries that describe it.
    QByteArray program(QByteArray &descriptor) const;

private:
    quint16 addGlyph(quint32 glyph);
    void textsFromCharacterMap(std::vector<QString> &texts) const;

    QRawFont m_font; // at its units per em
    QByteArray m_tag;
    std::vector<quint16> m_codes;  // by glyph index
    std::vector<quint32> m_glyphs; // by code
    std::vector<double> m_widths;  // by code
    std::vector<QString> m_texts;  // by code
};
