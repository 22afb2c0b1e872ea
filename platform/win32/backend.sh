# What tools/deps, tools/test and tools/release do for the Win32 backend (read
# by them through tools/backends.sh).
deps_build="g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64"
deps_test="wine wine64 zip icoutils wixl msitools faketime python3"

backend_test() {
    stage "Windows (mingw-w64): build"
    if configure_and_build build/win -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"; then
        stage "Windows: tests under Wine"
        log=$(mktemp)
        tests/wine/run.sh build/win 2>&1 | tee "$log"
        status=${PIPESTATUS[0]}
        summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -1)
        if [ -n "$summary" ]; then
            passed=$((passed + $(cut -d' ' -f1 <<<"$summary")))
            failed=$((failed + $(cut -d' ' -f3 <<<"$summary")))
        fi
        [ "$status" -eq 0 ] || [ -n "$summary" ] || broken "the Wine tests"
        rm -f "$log"
    else
        broken "the Windows build"
    fi
}

# The zip of zarno.exe with its licences and README, the installer of the
# same files (wixl, from zarno.wxs) and the installer's winget manifest.
backend_release() {
    build windows -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-w64-x86_64.cmake"
    local zip
    zip=$(cd "$work/windows" && ls zarno-*-windows-x64.zip)
    cmake --install "$work/windows" --prefix "$work/windows-files" >>"$work/windows.log"
    local msi=${zip%.zip}.msi version=${zip#zarno-}
    version=${version%-windows-x64.zip}
    /usr/bin/python3 "$work/src/platform/win32/installer.py" --files "$work/windows-files" \
        --icon "$work/src/resources/icons/windows/zarno.ico" --version "$version" \
        --msi "$work/windows/$msi" --winget "$work/windows/Zarno.Zarno.yaml"
    packages+=("$work/windows/$zip" "$work/windows/$msi" "$work/windows/Zarno.Zarno.yaml")
}
