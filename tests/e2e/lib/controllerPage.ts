// What the tests read of the room controller's test page (browser/pages/roomController/main.ts).
export interface ControllerPage {
  cid: string;
  played: string[];
  join(options: { invite?: string; title?: string; name: string; micOn: boolean; noise: boolean }): Promise<{
    invite: { room: string; secret: string };
    title: string;
  } | null>;
  leave(): Promise<void>;
  view(): {
    status: string;
    error: string | null;
    title: string;
    encrypted: boolean;
    myRole: string;
    messages: Array<{ text: string }>;
    peers: Array<{ identity: string; isLocal: boolean; micOn: boolean; speaking: boolean; rtt?: number }>;
    shares: Array<{ identity: string; isLocal: boolean; kind: string }>;
  };
  audio(): boolean[];
  audioSent(): Promise<Array<{ state: string; level?: number; energy?: number; packets?: number; bytes?: number }>>;
  loudness(ms: number): Promise<number[]>;
  toggleMic(): Promise<void>;
  toggleShare(): Promise<void>;
  shareFrame(timeoutMs: number): Promise<{ width: number; height: number } | null>;
}
declare global {
  interface Window {
    room: ControllerPage;
  }
}
