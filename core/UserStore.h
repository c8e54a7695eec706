#pragma once

#include <QSettings>

#include <memory>

// The per-user store (the registry key "Software\Vistrel\Quorbel" on
// Windows): ShowDemoDBMeg and the dashboard panels' places.
inline std::unique_ptr<QSettings> OpenUserStore()
{
    return std::make_unique<QSettings>(QStringLiteral("Vistrel"), QStringLiteral("Quorbel"));
}

inline const QString ShowDemoDBMegKey = QStringLiteral("ShowDemoDBMeg");
