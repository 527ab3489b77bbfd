/*
 * Finds the current name by searching backwards, so unnamed pages on top leave the named one
 * current.
 */
#include "shell_rules.h"

#include "library_sections.h"

#include <algorithm>

QString ShellRules::currentName(const QStringList &routeNames)
{
    const auto named
        = std::find_if(routeNames.crbegin(), routeNames.crend(), [](const QString &name) { return !name.isEmpty(); });
    return named == routeNames.crend() ? mainMenuName : *named;
}
