include_guard(GLOBAL)

# Writes a generated file only when its text changes (taken as it is, no @VAR@ or
# ${VAR} substitution), so a new configure leaves it and what it builds untouched.
function(tonvik_write_if_changed path content)
    set(staged "${path}.staged")
    file(WRITE "${staged}" "${content}")
    file(COPY_FILE "${staged}" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${staged}")
endfunction()
