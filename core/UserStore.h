#pragma once

#include <QSettings>

#include <memory>

// The per-user store (the registry key "Software\Vistrel\Quorbel" on
// Windows): ShowDemoDBMeg, the dashboard panels' places and the grids'
// column widths.
inline std::unique_ptr<QSettings> OpenUserStore()
{
    return std::make_unique<QSettings>(QStringLiteral("Vistrel"), QStringLiteral("Quorbel"));
}

inline const QString ShowDemoDBMegKey = QStringLiteral("ShowDemoDBMeg");
