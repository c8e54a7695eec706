#include "Log.h"

Q_LOGGING_CATEGORY(lcApp, "quorbel.app")
Q_LOGGING_CATEGORY(lcDb, "quorbel.db")
Q_LOGGING_CATEGORY(lcEngine, "quorbel.engine")
Q_LOGGING_CATEGORY(lcFiles, "quorbel.files")
Q_LOGGING_CATEGORY(lcReports, "quorbel.reports")
Q_LOGGING_CATEGORY(lcUi, "quorbel.ui")
