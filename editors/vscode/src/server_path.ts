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

// A configured program named without a folder ("ahk-pitfalls-cli") is looked
// for on PATH, as a shell would, with Windows' extensions (PATHEXT) there;
// one with a folder, or not found, is given back as it is.
export function onPath(program: string, platform: string, env: NodeJS.ProcessEnv,
                       exists: (file: string) => boolean): string {
  const p = platform === 'win32' ? path.win32 : path.posix;
  if (program.includes('/') || (platform === 'win32' && program.includes('\\'))) return program;
  const dirs = (env.PATH ?? env.Path ?? '').split(platform === 'win32' ? ';' : ':').filter((d) => d !== '');
  const extensions = platform === 'win32' && p.extname(program) === ''
    ? (env.PATHEXT ?? '.COM;.EXE;.BAT;.CMD').split(';').filter((e) => e !== '')
    : [''];
  for (const dir of dirs)
    for (const extension of extensions) {
      const candidate = p.join(dir, program + extension);
      if (exists(candidate)) return candidate;
    }
  return program;
}

// The one error for a server that is missing or stops at its start: it
// names the program and the setting that chose it, and what to do.
export function startFailure(program: string, why: string, configured: boolean): string {
  const fix = configured
    ? 'it is what ahkPitfalls.path names: correct the setting, or clear it to use the bundled server'
    : 'it comes with the extension: reinstall the extension, or name a server in ahkPitfalls.path';
  return `AHK Pitfalls: the server ${program} ${why}; ${fix}.`;
}
