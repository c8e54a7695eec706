#pragma once

#include <QString>

// Values that come with an installation, kept beside the program in
// Deployment.ini (readable by its owner only), never in Settings.ini and
// never compiled in. QUORBEL_DATABASE_PASSWORD and
// QUORBEL_DEFAULT_USER_PASSWORD override the file.
struct DeploymentSettings
{
    QString DatabasePassword;
    QString DefaultUserPassword;
};

inline const QString DeploymentFileName = QStringLiteral("Deployment.ini");
// DefaultUserPassword when Deployment.ini does not give one.
inline const QString DefaultUserPasswordValue = QStringLiteral("80426");
inline const QString SupportEmail = QStringLiteral("support@quorbel.example");
inline const QString SupportWebSite = QStringLiteral("https://quorbel.example/support");
inline const QString ContactWebSite = QStringLiteral("https://quorbel.example/contact");

DeploymentSettings ReadDeployment(const QString &folder);

// The path of the folder's Deployment.ini for reading it. A file that others
// may read or write is made its owner's only first, and the log says so
// (never what it holds): it carries the database password.
QString DeploymentFileToRead(const QString &folder);

// A random DatabasePassword for a new installation.
QString NewDatabasePassword();

// Writes the file when missing; returns false when it cannot be written.
bool CreateDeploymentFile(const QString &folder, const DeploymentSettings &settings);
