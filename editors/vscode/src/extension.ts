// The AHK Pitfalls extension: runs `ahk-pitfalls-cli --lsp` as a language
// server for AutoHotkey v1 scripts. Everything the checks need lives in the
// server; this starts it, passes the settings on and shows its state.
import { ChildProcess, spawn } from 'child_process';
import * as fs from 'fs';
import * as vscode from 'vscode';
import {
  DidChangeConfigurationNotification, DocumentSelector, ErrorCodes, LanguageClient, LanguageClientOptions, ResponseError,
  RevealOutputChannelOn, State,
} from 'vscode-languageclient/node';
import { onPath, serverPath, startFailure } from './server_path';

let client: LanguageClient | undefined;
let server: ChildProcess | undefined;
let output: vscode.OutputChannel;
let status: vscode.LanguageStatusItem;
let context: vscode.ExtensionContext;
let shownCount = 0;

// These need a new server; the others reach the running one.
const restartingSettings = ['ahkPitfalls.enable', 'ahkPitfalls.path', 'ahkPitfalls.languages'];

function configuration(): vscode.WorkspaceConfiguration {
  return vscode.workspace.getConfiguration('ahkPitfalls');
}

// The documents served: those of the languages asked for, and *.ah1 files
// whatever language another extension gave them.
function selector(): DocumentSelector {
  const languages = configuration().get<string[]>('languages', ['ahk']);
  return [...languages.map((language) => ({ language })), { pattern: '**/*.ah1' }];
}

function unservedAndChanged(document: vscode.TextDocument): boolean {
  return document.isDirty && vscode.languages.match(selector(), document) === 0;
}

function showStatus(text: string, detail: string, severity = vscode.LanguageStatusSeverity.Information): void {
  status.text = text;
  status.detail = detail;
  status.severity = severity;
}

// One error for a server that is missing or does not start, naming the
// program tried and the setting that chose it.
function failed(program: string, why: string): void {
  const configured = vscode.workspace.isTrusted && configuration().get<string>('path', '').trim() !== '';
  const text = startFailure(program, why, configured);
  output.appendLine(text);
  showStatus('ahk-pitfalls', 'not running', vscode.LanguageStatusSeverity.Error);
  void vscode.window.showErrorMessage(text, 'Show Output').then((choice) => {
    if (choice === 'Show Output') output.show();
  });
}

// Whether `started` is the extension's client, and running.
function serving(started: LanguageClient): boolean {
  return client === started && started.state === State.Running;
}

async function start(): Promise<void> {
  const settings = configuration();
  if (!settings.get<boolean>('enable', true)) {
    showStatus('ahk-pitfalls', 'turned off (ahkPitfalls.enable)');
    return;
  }
  const program = onPath(serverPath(context.extensionPath, process.platform, settings.get<string>('path', ''),
    vscode.workspace.isTrusted), process.platform, process.env, fs.existsSync);
  if (!fs.existsSync(program)) {
    failed(program, 'was not found');
    return;
  }
  const clientOptions: LanguageClientOptions = {
    documentSelector: selector(),
    outputChannel: output,
    revealOutputChannelOn: RevealOutputChannelOn.Never,
    // The settings at start; on a change the server asks for them
    // (workspace/configuration), the window's and each folder's.
    // answersShown: the walk of the workspace waits for ahkPitfalls/shown,
    // below, after each part of its findings.
    initializationOptions: { ahkPitfalls: JSON.parse(JSON.stringify(settings)), answersShown: true },
    middleware: {
      // The walk's findings of a file are of the file on disk: a document
      // open in a language not served, with unsaved changes, shows none.
      handleDiagnostics: (uri, diagnostics, next) => {
        const open = vscode.workspace.textDocuments.find((d) => d.uri.toString() === uri.toString());
        next(uri, open && unservedAndChanged(open) ? [] : diagnostics);
      },
      // A code action or hover VS Code asks for while this client starts
      // would wait for a start that a restart may end, and the client would
      // tell that as an error ("Starting server failed"): it gets nothing,
      // and VS Code asks again at the next move. So does one asked once
      // the extension began to stop the client (stop, below), and one on
      // its way then is dropped, as the client drops those asked once it
      // is stopping.
      provideCodeActions: (document, range, codeActionContext, token, next) =>
        (serving(started) ? next(document, range, codeActionContext, token) : []),
      provideHover: (document, position, token, next) => (serving(started) ? next(document, position, token) : null),
      sendRequest: (type, param, token, next) => (serving(started)
        ? next(type, param, token)
        : Promise.reject(new ResponseError(ErrorCodes.ConnectionInactive, 'Client is not running'))),
    },
  };
  // The client restarts a server that stops at most four times in three
  // minutes, then tells so and leaves it stopped.
  output.appendLine(`AHK Pitfalls: starting ${program} --lsp`);
  // Started here rather than by the client, which tells every end of the
  // process as an error, a normal stop's status 0 too: only another end
  // is told.
  const run = (): Promise<ChildProcess> => new Promise((resolve, reject) => {
    const child = spawn(program, ['--lsp'], { stdio: 'pipe' });
    child.once('error', reject);
    child.once('spawn', () => {
      server = child;
      resolve(child);
    });
    child.once('exit', (code, signal) => {
      if (code !== 0) output.appendLine(`AHK Pitfalls: the server ended with ${code !== null ? `status ${code}` : `signal ${signal}`}`);
    });
  });
  const started = new LanguageClient('ahkPitfalls', 'AHK Pitfalls', run, clientOptions);
  // Answered once the window has taken in the findings sent before: a
  // command of the window's own goes there behind them. The extension
  // host would answer at once, and the walk's findings would pile up
  // ahead of an edit's.
  started.onRequest('ahkPitfalls/shown', async () => {
    await vscode.commands.executeCommand('setContext', 'ahkPitfalls.walkShown', ++shownCount);
    return null;
  });
  started.onDidChangeState((event) => {
    if (event.newState === State.Running) {
      const version = started.initializeResult?.serverInfo?.version ?? '';
      showStatus(`ahk-pitfalls ${version}`.trim(), `running: ${program}`);
    } else if (event.newState === State.Stopped) {
      showStatus('ahk-pitfalls', 'stopped', vscode.LanguageStatusSeverity.Warning);
    } else {
      showStatus('ahk-pitfalls', 'starting');
    }
  });
  client = started;
  try {
    await started.start();
  } catch (error) {
    client = undefined;
    failed(program, `did not start: ${error instanceof Error ? error.message : String(error)}`);
  }
}

// How long a server has to end after the client's exit notification
// before it is ended: ours ends at once.
const kExitGrace = 2000;

async function stop(): Promise<void> {
  const running = client;
  const process = server;
  client = undefined;
  server = undefined;
  if (running) {
    // A request asked in the same turn of the event loop as this stop is
    // still on its way through the client: let it go out first, before
    // the shutdown, which it would otherwise find under way.
    await new Promise((resolve) => setTimeout(resolve, 0));
    try {
      await running.stop();
    } catch {
      // a server that is gone already has nothing to stop
    }
  }
  if (process && process.exitCode === null && process.signalCode === null) {
    const ended = new Promise<void>((resolve) => process.once('exit', () => resolve()));
    const timer = setTimeout(() => process.kill(), kExitGrace);
    await ended;
    clearTimeout(timer);
  }
}

// Starts and stops go one at a time, each after the last has ended: a
// trust grant and a settings change come together, and two restarts that
// overlapped left two servers running, each finding and fixing twice. A
// restart asked while one waits is that one, as it reads the settings
// when its turn comes.
let turns: Promise<void> = Promise.resolve();
let restartWaiting = false;

function inTurn(step: () => Promise<void>): Promise<void> {
  turns = turns.then(step).catch((error: unknown) => {
    output.appendLine(`AHK Pitfalls: ${error instanceof Error ? error.message : String(error)}`);
  });
  return turns;
}

function restart(): Promise<void> {
  if (restartWaiting) return turns;
  restartWaiting = true;
  return inTurn(async () => {
    restartWaiting = false;
    await stop();
    await start();
  });
}

export async function activate(extensionContext: vscode.ExtensionContext): Promise<void> {
  context = extensionContext;
  output = vscode.window.createOutputChannel('AHK Pitfalls');
  status = vscode.languages.createLanguageStatusItem('ahkPitfalls.status', selector());
  status.name = 'AHK Pitfalls';
  status.command = { title: 'Show Output', command: 'ahkPitfalls.showOutput' };
  showStatus('ahk-pitfalls', 'starting');
  context.subscriptions.push(
    output,
    status,
    vscode.commands.registerCommand('ahkPitfalls.restartServer', restart),
    vscode.commands.registerCommand('ahkPitfalls.showOutput', () => output.show()),
    // Every safe fix of the script in the editor, as fix all on save makes them.
    vscode.commands.registerCommand('ahkPitfalls.fixAll', () =>
      vscode.commands.executeCommand('editor.action.sourceAction', { kind: 'source.fixAll.ahkPitfalls', apply: 'first' })),
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (restartingSettings.some((name) => event.affectsConfiguration(name))) {
        status.selector = selector();
        void restart();
      } else if (event.affectsConfiguration('ahkPitfalls') && client?.isRunning()) {
        // The server asks for what it needs.
        void client.sendNotification(DidChangeConfigurationNotification.type, { settings: null });
      }
    }),
    vscode.workspace.onDidGrantWorkspaceTrust(() => void restart()),
    vscode.workspace.onDidChangeTextDocument((event) => {
      if (unservedAndChanged(event.document)) client?.diagnostics?.delete(event.document.uri);
    }),
  );
  await inTurn(start);
}

export function deactivate(): Promise<void> {
  return inTurn(stop);
}
