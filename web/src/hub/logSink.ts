// Where the sync writes its diagnostic lines: the host's log file in the
// terminal. Lines carry counts, codes and safe descriptions only.
export type LogLevel = 'info' | 'warn' | 'error';
export type LogSink = (level: LogLevel, text: string) => void;

export const noLog: LogSink = () => {};
