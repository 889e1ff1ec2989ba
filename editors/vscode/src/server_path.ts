// Which server program the extension starts: the user's own, where the
// workspace is trusted, or the one bundled for this platform.
import * as path from 'path';

// The bundled program's name on `platform` (process.platform's values).
export function bundledServerName(platform: string): string {
  return platform === 'win32' ? 'ahk-pitfalls-cli.exe' : 'ahk-pitfalls-cli';
}

// The program to start: `configured` (ahkPitfalls.path) when it is set and
// the workspace is trusted, else the bundled one in `extensionPath`/server.
export function serverPath(extensionPath: string, platform: string, configured: string, trusted: boolean): string {
  if (trusted && configured.trim() !== '') return configured;
  const join = platform === 'win32' ? path.win32.join : path.posix.join;
  return join(extensionPath, 'server', bundledServerName(platform));
}
