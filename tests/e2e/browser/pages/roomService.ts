// Runs in Chromium, bundled by lib/webModules.ts: the service client and the room crypto
// against the running devserver, exactly as the interface will use them.
import { clientId, roomApi } from '../../../../web/src/page/api';
import { deriveChatKey } from '../../../../web/src/crypto/chatKey';
import { openFileFrame, sealFileFrame } from '../../../../web/src/crypto/fileFrame';
import { newSecret } from '../../../../web/src/crypto/inviteCode';
import { roomProof } from '../../../../web/src/crypto/roomProof';
import { openJson, sealJson } from '../../../../web/src/crypto/seal';
import { failureOf } from './failureOf';

const b64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));
const unb64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

export async function openAndStore(chatText: string, fileText: string) {
  const secret = newSecret();
  const proof = await roomProof(secret);
  const { code = '' } = await roomApi.createRoom('E2E room', proof);
  const reply = await roomApi.token(code, proof, 'Ada', 'E2E room');
  const token = reply.token ?? '';
  const refused = await failureOf(async () => roomApi.token(code, await roomProof(secret === 'AAAAAAAA' ? 'BBBBBBBB' : 'AAAAAAAA'), 'Eve'));

  const key = await deriveChatKey(secret);
  const ts = Date.now();
  const sealed = await sealJson(key, { t: 'text', id: 'e2e-1', text: chatText, ts });
  await roomApi.chatStore(code, token, { id: 'e2e-1', ts, body: b64(sealed), name: 'Ada' });
  const header = { id: 'e2e-2', name: 'note.txt', mime: 'text/plain', size: fileText.length, ts };
  const frame = await sealFileFrame(key, header, new TextEncoder().encode(fileText));
  await roomApi.chatUpload(code, token, 'e2e-2', b64(await sealJson(key, header)), 'Ada', frame);

  const history = (await roomApi.chatHistory(code, token)).messages ?? [];
  const line = (await openJson(key, unb64(history[0]?.payload ?? ''))) as { text: string };
  const file = await openFileFrame(key, await roomApi.chatDownload(code, token, 'e2e-2'));
  const missing = await failureOf(() => roomApi.chatDownload(code, token, 'nope'));

  return {
    secret, proof, code, reply, refused, missing,
    cid: clientId(), storedCid: localStorage.getItem('tw.cid'),
    kinds: history.map((e) => e.kind), lineText: line.text,
    fileName: file.header.name, fileText: new TextDecoder().decode(file.bytes),
  };
}
